// A widget in a shared library that a Qt program loads at run time: the Zevudar control
// on this machine's live system, with the container site and toolkit services it needs.
// The panel names its tree's roots in its "roots" property, for the program to show.

#include <QApplication>
#include <QString>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>
#include <string>
#include <string_view>

#include "control/Zevudar.h"
#include "control/qt/ZevudarWidget.h"
#include "sysinfo/LiveServices.h"

namespace {

class Site final : public ruroviz::ContainerSite {
  public:
    ruroviz::FontDescription AmbientFont() const override { return {}; }
    bool UserMode() const override { return true; }
    void PropertyChanged(std::string_view) override {}
};

class Toolkit final : public ruroviz::HostToolkit {
  public:
    ruroviz::MessageResult ShowMessageBox(const ruroviz::MessageBoxRequest&) override {
        return ruroviz::MessageResult::Ok;
    }
    void SetMousePointer(int) override {}
    void End() override { QApplication::quit(); }
};

class ProcessTreePanel final : public QWidget {
  public:
    explicit ProcessTreePanel(QWidget* parent)
        : QWidget(parent),
          services_(ruroviz::MakeLiveServices()),
          control_(site_, toolkit_, *services_) {
        view_ = new ruroviz::qt::ZevudarWidget(control_, this);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(view_);
        setProperty("roots", RootTexts());
    }
    ProcessTreePanel(const ProcessTreePanel&) = delete;
    ProcessTreePanel& operator=(const ProcessTreePanel&) = delete;

    // The view goes before the control it shows (QWidget would delete its children only
    // after the members, the control among them, are gone).
    ~ProcessTreePanel() override { delete view_; }

  private:
    QStringList RootTexts() const {
        QStringList texts;
        const auto& tree = control_.Tree();
        for (auto root = tree.FirstChildIndex(0); root != 0; root = tree.NextIndex(root)) {
            texts << QString::fromStdString(std::string(tree.TextOf(root)));
        }
        return texts;
    }

    Site site_;
    Toolkit toolkit_;
    std::unique_ptr<ruroviz::SystemServices> services_;
    ruroviz::Zevudar control_;
    ruroviz::qt::ZevudarWidget* view_ = nullptr;
};

}  // namespace

extern "C" Q_DECL_EXPORT QWidget* CreateProcessTreePanel(QWidget* parent) {
    return new ProcessTreePanel(parent);
}
