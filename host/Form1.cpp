#include "host/Form1.h"

#include <utility>

#include "control/PropertyBag.h"
#include "host/Form1Layout.h"
#include "host/StoredDesign.h"

namespace ruroviz {

namespace {

constexpr int kRefresh = 0;
constexpr int kInformation = 2;
constexpr int kAbout = 4;
constexpr int kEnd = 5;

// Sets the pointer back and ends the reading when the rebuild ends, also when it fails:
// the window must not keep the hourglass after an error was reported.
class ReadingEnds {
  public:
    ReadingEnds(HostToolkit& toolkit, bool& reading) : toolkit_(toolkit), reading_(reading) {}
    ~ReadingEnds() {
        reading_ = false;
        toolkit_.SetMousePointer(kPointerDefault);
    }
    ReadingEnds(const ReadingEnds&) = delete;
    ReadingEnds& operator=(const ReadingEnds&) = delete;

  private:
    HostToolkit& toolkit_;
    bool& reading_;
};

}  // namespace

Form1::Form1(HostToolkit& toolkit, SystemServices& services)
    : toolkit_(toolkit),
      source_(MakeFixedSource(services)),
      services_(std::shared_ptr<SystemServices>(std::shared_ptr<void>(), &services)),
      Zevudar1(*this, toolkit, services_) {
    Zevudar1.UserControl_ReadProperties(PropertyBag::FromText(form1::StoredDesign()));
    Zevudar1.SetSize(static_cast<float>(form1::kZevudar1.width),
                     static_cast<float>(form1::kZevudar1.height));
}

Form1::Form1(HostToolkit& toolkit, std::unique_ptr<WindowSource> source)
    : toolkit_(toolkit),
      source_(std::move(source)),
      services_(MakeEmptyMachine()),
      Zevudar1(*this, toolkit, services_) {
    Zevudar1.UserControl_ReadProperties(PropertyBag::FromText(form1::StoredDesign()));
    Zevudar1.SetSize(static_cast<float>(form1::kZevudar1.width),
                     static_cast<float>(form1::kZevudar1.height));
}

Form1::~Form1() {
    source_->Stop();
    if (reading_) {  // the pointer is the toolkit's, which may outlive the window
        toolkit_.SetMousePointer(kPointerDefault);
    }
}

std::string Form1::Title() const {
    const std::string name = source_->Name();
    std::string title(form1::kWindow.title);
    return name.empty() ? title : title + " - " + name;
}

void Form1::Load() {
    if (!source_->Name().empty()) {
        Refresh();
    }
}

FontDescription Form1::AmbientFont() const {
    FontDescription font;
    font.name = "MS Sans Serif";
    font.size = 8.25f;
    font.weight = 400;
    font.charset = 0;
    return font;
}

void Form1::PropertyChanged(std::string_view PropertyName) {
    if (listener_) {
        listener_(PropertyName);
    }
}

void Form1::SetPropertyChangedListener(PropertyChangedListener listener) {
    listener_ = std::move(listener);
}

std::string Form1::InformationText() const {
    std::string text = "NodeText: " + Zevudar1.NodeText() + "\r\n";
    text += "FullPath: " + Zevudar1.FullPath() + "\r\n";
    text += "ParentText: " + Zevudar1.ParentText() + "\r\n";
    return text;
}

void Form1::btnCommand_Click(int Index) {
    switch (Index) {
        case kRefresh:
            Refresh();
            break;
        case kInformation: {
            MessageBoxRequest box;
            box.title = "Eigenschaften";
            box.text = InformationText();
            box.icon = MessageIcon::Information;
            box.buttons = MessageButtons::Ok;
            toolkit_.ShowMessageBox(box);
            break;
        }
        case kAbout:
            Zevudar1.About();
            break;
        case kEnd:
            toolkit_.End();
            break;
        default:
            break;
    }
}

void Form1::Refresh() {
    if (reading_) {
        return;
    }
    reading_ = true;
    toolkit_.SetMousePointer(kPointerHourglass);
    try {
        source_->Read([this](SourceReading reading) { Show(std::move(reading)); });
    } catch (...) {
        if (reading_) {  // not yet set back by Show
            reading_ = false;
            toolkit_.SetMousePointer(kPointerDefault);
        }
        throw;
    }
}

void Form1::Show(SourceReading reading) {
    {
        const ReadingEnds ends(toolkit_, reading_);
        services_.Switch(reading.services ? std::move(reading.services) : MakeEmptyMachine());
        matchesStale_ = true;
        Zevudar1.ShowRootOnly();
        Zevudar1.EnumProcess();
    }
    if (!reading.failure.empty()) {
        MessageBoxRequest box;
        box.title = std::string(form1::kWindow.title);
        box.text = reading.failure;
        box.icon = MessageIcon::Critical;
        box.buttons = MessageButtons::Ok;
        toolkit_.ShowMessageBox(box);
    }
}

const std::vector<FoundNode>& Form1::Find(std::string_view text) {
    searched_ = std::string(text);
    matches_ = FindNodesWithLines(Zevudar1.Tree(), searched_);
    current_.reset();
    matchesStale_ = false;
    return matches_;
}

std::optional<std::uint32_t> Form1::GoToMatch(std::size_t at) {
    if (at >= matches_.size()) {
        return std::nullopt;
    }
    current_ = at;
    const Node node = Zevudar1.Tree().NodeAt(matches_[at].index);
    node.EnsureVisible();
    Zevudar1.Tree_NodeClick(node);
    return matches_[at].index;
}

std::optional<std::uint32_t> Form1::FindNext() {
    if (searched_.empty()) {
        return std::nullopt;
    }
    if (matchesStale_) {
        Find(searched_);
    }
    if (matches_.empty()) {
        return std::nullopt;
    }
    return GoToMatch(current_ ? (*current_ + 1) % matches_.size() : 0);
}

}  // namespace ruroviz
