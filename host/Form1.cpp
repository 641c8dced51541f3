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

// Sets the pointer back when the rebuild ends, also when it fails: the window must not
// keep the hourglass after an error was reported.
class HourglassWhileBusy {
  public:
    explicit HourglassWhileBusy(HostToolkit& toolkit) : toolkit_(toolkit) {
        toolkit_.SetMousePointer(kPointerHourglass);
    }
    ~HourglassWhileBusy() { toolkit_.SetMousePointer(kPointerDefault); }
    HourglassWhileBusy(const HourglassWhileBusy&) = delete;
    HourglassWhileBusy& operator=(const HourglassWhileBusy&) = delete;

  private:
    HostToolkit& toolkit_;
};

}  // namespace

Form1::Form1(HostToolkit& toolkit, SystemServices& services)
    : toolkit_(toolkit), Zevudar1(*this, toolkit, services) {
    Zevudar1.UserControl_ReadProperties(PropertyBag::FromText(form1::StoredDesign()));
    Zevudar1.SetSize(static_cast<float>(form1::kZevudar1.width),
                     static_cast<float>(form1::kZevudar1.height));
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
        case kRefresh: {
            const HourglassWhileBusy busy(toolkit_);
            Zevudar1.ShowRootOnly();
            Zevudar1.EnumProcess();
            break;
        }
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

}  // namespace ruroviz
