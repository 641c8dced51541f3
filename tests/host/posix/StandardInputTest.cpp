// Form1 over standard input ("ruroviz -"), with the test's own standard input a pipe the
// test writes: read once, kept for every refresh, titled "(Standardeingabe)".

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "host/Form1.h"
#include "host/WindowSource.h"
#include "tests/support/Recorders.h"

namespace ruroviz {
namespace {

// Standard input is a pipe that holds `text` and then ends, while the object lives.
class StandardInputFrom {
  public:
    explicit StandardInputFrom(std::string text) : saved_(::dup(STDIN_FILENO)) {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        ::dup2(fds[0], STDIN_FILENO);
        ::close(fds[0]);
        writer_ = std::thread([fd = fds[1], text = std::move(text)] {
            for (std::size_t at = 0; at < text.size();) {
                const auto written = ::write(fd, text.data() + at, text.size() - at);
                if (written <= 0) {
                    break;
                }
                at += static_cast<std::size_t>(written);
            }
            ::close(fd);
        });
    }
    ~StandardInputFrom() {
        writer_.join();
        ::dup2(saved_, STDIN_FILENO);
        ::close(saved_);
    }
    StandardInputFrom(const StandardInputFrom&) = delete;
    StandardInputFrom& operator=(const StandardInputFrom&) = delete;

  private:
    int saved_;
    std::thread writer_;
};

std::string Demo() {
    std::ifstream in(RUROVIZ_SOURCE_DIR "/data/demo-snapshot.json", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct InputWindow {
    InputWindow() : form(toolkit, MakeSnapshotFileSource("-")) {}
    std::uint32_t Processes() const {
        const auto& tree = form.Zevudar1.Tree();
        return tree.ChildCount(tree.FirstChildIndex(0));
    }
    test::RecordingToolkit toolkit;
    Form1 form;
};

TEST(StandardInputSource, IsReadOnceAndEachRefreshRebuildsFromWhatItHeld) {
    const StandardInputFrom input(Demo());
    InputWindow window;
    EXPECT_EQ(window.form.Title(), "Ruroviz - (Standardeingabe)");
    window.form.Load();
    const auto processes = window.Processes();
    EXPECT_GT(processes, 5u);
    window.form.btnCommand_Click(0);
    window.form.btnCommand_Click(0);
    EXPECT_EQ(window.Processes(), processes);
    EXPECT_TRUE(window.toolkit.boxes.empty());
}

TEST(StandardInputSource, AFailureIsKeptTooAndShownOnEachRefresh) {
    const StandardInputFrom input("garbage");
    InputWindow window;
    window.form.Load();
    window.form.btnCommand_Click(0);
    ASSERT_EQ(window.toolkit.boxes.size(), 2u);
    EXPECT_EQ(window.toolkit.boxes[0].text.rfind("(standard input): invalid JSON at line 1", 0), 0u)
        << window.toolkit.boxes[0].text;
    EXPECT_EQ(window.toolkit.boxes[1].text, window.toolkit.boxes[0].text);
    EXPECT_EQ(window.form.Zevudar1.Tree().ChildCount(0), 2u);
}

}  // namespace
}  // namespace ruroviz
