/*
 * Keeps a font description that is read through getters and changed through setters, which pass
 * their edit to Change. Change calls Notify when the edit made a difference, and Notify runs the
 * registered listeners. A listener therefore runs inside the setter, after the new value is in
 * place.
 */
#pragma once

// The tree's font: one shared object handed over by reference. A change made through it
// reaches everyone who holds it; views listen for it to redraw.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ruroviz {

struct FontDescription {
    std::string name = "MS Sans Serif";
    float size = 8.25f;  // points
    int weight = 400;    // 400 regular, 700 bold
    int charset = 0;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;

    bool operator==(const FontDescription&) const = default;
};

class Font {
  public:
    using Listener = std::function<void()>;

    Font() = default;
    explicit Font(FontDescription description) : description_(std::move(description)) {}
    // Copying is off: two copies would share the registered listeners while their descriptions
    // drift apart.
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const FontDescription& Description() const { return description_; }
    const std::string& Name() const { return description_.name; }
    float Size() const { return description_.size; }
    int Weight() const { return description_.weight; }
    bool Bold() const { return description_.weight >= 700; }
    int Charset() const { return description_.charset; }
    bool Italic() const { return description_.italic; }
    bool Underline() const { return description_.underline; }
    bool Strikethrough() const { return description_.strikethrough; }

    void SetName(std::string name) {
        Change([&](auto& d) { d.name = std::move(name); });
    }
    void SetSize(float size) {
        Change([&](auto& d) { d.size = size; });
    }
    void SetWeight(int weight) {
        Change([&](auto& d) { d.weight = weight; });
    }
    // Sets one of two fixed weights and forgets the old one: SetBold(true) on a weight of 900
    // brings it down to 700.
    void SetBold(bool bold) { SetWeight(bold ? 700 : 400); }
    void SetCharset(int charset) {
        Change([&](auto& d) { d.charset = charset; });
    }
    void SetItalic(bool on) {
        Change([&](auto& d) { d.italic = on; });
    }
    void SetUnderline(bool on) {
        Change([&](auto& d) { d.underline = on; });
    }
    void SetStrikethrough(bool on) {
        Change([&](auto& d) { d.strikethrough = on; });
    }
    void SetDescription(FontDescription d) {
        Change([&](auto& mine) { mine = std::move(d); });
    }

    // Returns a token; the listener stays registered while the token lives.
    std::shared_ptr<void> Listen(Listener listener);

  private:
    // Whole descriptions are compared, so setting the same value calls nobody, and a
    // SetDescription that alters three fields calls each listener once.
    template <typename F>
    void Change(F&& change) {
        FontDescription before = description_;
        change(description_);
        if (!(before == description_)) {
            Notify();
        }
    }
    void Notify();

    FontDescription description_;
    // Weak, so the token from Listen keeps the listener alive; expired entries stay here until the
    // next Notify.
    std::vector<std::weak_ptr<Listener>> listeners_;
};

using FontPtr = std::shared_ptr<Font>;

inline FontPtr MakeFont(FontDescription description = {}) {
    return std::make_shared<Font>(std::move(description));
}

}  // namespace ruroviz
