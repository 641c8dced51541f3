#pragma once

// Form1, the host window's logic without a toolkit: it holds the control Zevudar1, is
// its container (run mode, the ambient font "MS Sans Serif" 8.25), restores the saved
// design when it creates the control, answers the four command buttons and the "Suchen"
// box. A front end lays out the window from Form1Layout.h, titles it Title(), attaches its
// view to Zevudar1.Tree(), calls Load once the window shows, and calls btnCommand_Click
// with the pressed button's index.
//
// The tree comes from a WindowSource: this machine's live system, built when the control
// is created, or a snapshot file, standard input, a program's snapshot or a server's, read
// by Load and by each "&Aktualisieren". Until a reading has answered, and after one failed,
// the tree shows its two roots alone; a failure is shown in a box naming the file, the
// program or the URL and why.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/ContainerSite.h"
#include "control/HostToolkit.h"
#include "control/Zevudar.h"
#include "host/NodeFinder.h"
#include "host/SwitchedServices.h"
#include "host/WindowSource.h"
#include "sysinfo/SystemServices.h"
#include "tree/Font.h"

namespace ruroviz {

class Form1 : public ContainerSite {
  public:
    using PropertyChangedListener = std::function<void(std::string_view PropertyName)>;

    // Creates Zevudar1 (which builds the tree), restores the stored design and sizes the
    // control to its place in the window. A failure reaches the caller.
    // `services` (the live system) are the tree's on every refresh and must outlive Form1.
    Form1(HostToolkit& toolkit, SystemServices& services);
    // A source whose reading waits for Load: the tree shows its two roots until then.
    Form1(HostToolkit& toolkit, std::unique_ptr<WindowSource> source);
    // A reading under way is stopped (its program killed).
    ~Form1() override;
    Form1(const Form1&) = delete;
    Form1& operator=(const Form1&) = delete;

    // "Ruroviz", or "Ruroviz - " and the source's name.
    std::string Title() const;
    // The first reading of a source other than the live system (as "&Aktualisieren");
    // nothing for the live system, whose tree was built with the control.
    void Load();
    // A reading runs (a program's): the hourglass shows, the window stays usable.
    bool Reading() const { return reading_; }

    // The button array btnCommand: 0 reads the source again and rebuilds the tree
    // (hourglass meanwhile; nothing while a reading runs), 2 shows the clicked node's data,
    // 4 the About box, 5 ends the program. Other indexes do nothing. Errors of the control
    // reach the caller (the pointer is set back all the same); for a reading that answers
    // later they reach the front end's event loop.
    void btnCommand_Click(int Index);

    // The "Suchen" box: every node whose text contains `text` (case aside), in tree order;
    // kept for GoToMatch and FindNext.
    const std::vector<FoundNode>& Find(std::string_view text);
    const std::vector<FoundNode>& Matches() const { return matches_; }
    // Goes to match `at` of the last Find: opens its parents, scrolls it into view and
    // clicks it (NodeClick, as a click with the mouse). The node's index for the view to
    // select; nullopt for no such match.
    std::optional<std::uint32_t> GoToMatch(std::size_t at);
    // F3: goes to the match after the one gone to last (after the last: the first). After
    // a rebuild the last text is looked for again. nullopt where nothing was looked for yet
    // or nothing matches.
    std::optional<std::uint32_t> FindNext();
    // The text looked for last; empty for none.
    const std::string& Searched() const { return searched_; }

    // The text of the "Eigenschaften" box for the control's current selected-node texts.
    std::string InformationText() const;

    // Where the control's property notices go (the front end may mark a redraw); none by
    // default.
    void SetPropertyChangedListener(PropertyChangedListener listener);

    // ContainerSite
    FontDescription AmbientFont() const override;
    bool UserMode() const override { return true; }
    void PropertyChanged(std::string_view PropertyName) override;

  private:
    void Refresh();
    void Show(SourceReading reading);

    HostToolkit& toolkit_;
    PropertyChangedListener listener_;
    std::unique_ptr<WindowSource> source_;
    SwitchedServices services_;
    bool reading_ = false;
    std::string searched_;
    std::vector<FoundNode> matches_;
    std::optional<std::size_t> current_;  // the match gone to last
    bool matchesStale_ = false;

  public:
    // Declared after what the control's creation may use.
    Zevudar Zevudar1;
};

}  // namespace ruroviz
