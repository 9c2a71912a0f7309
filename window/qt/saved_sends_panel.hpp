// The console's saved sends, beside the log: the list (its model is window/saved_sends) with
// its menu and keys. A double-click or Space sends the chosen one, F2 renames it in place,
// Delete deletes it, Alt+Up and Alt+Down move it; the context menu offers the same. Enter does
// nothing here but confirm a name being typed. The console adds to it from the send box and
// sends what it asks to send.
#pragma once

#include <QObject>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/settings.hpp"
#include "kit/qt/template_builder.hpp"
#include "lang/lang.hpp"
#include "window/saved_sends.hpp"

class QListWidget;
class QListWidgetItem;
class QMenu;

namespace corvel {

class saved_sends_panel : public QObject {
    Q_OBJECT
public:
    // Works on the main window's saved list; `send` sends one saved send once.
    saved_sends_panel(const built_dialog& controls, std::function<void(const SAVED_SEND&)> send);
    ~saved_sends_panel() override;

    void retranslate(interface_language language);
    void apply_settings(const SETTINGS& settings);
    void store_settings(SETTINGS& settings) const;

    const saved_sends& list() const { return list_; }
    // Adds the send box's text (UTF-8) with its mode and checksum and chooses it; false when the
    // list is full or the text empty (the caller says which).
    bool add(const std::string& text, bool hex, send_checksum checksum);
    // What the menu and the keys do with the chosen send; nothing when none is chosen.
    void send_chosen();
    void rename_chosen();
    void delete_chosen();
    void move_chosen(int step);
    // The chosen send's place in the list.
    std::optional<std::size_t> chosen() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    void choose(std::size_t index);
    void on_item_changed(QListWidgetItem* item);
    void show_menu(const QPoint& at);

    QListWidget* view_;
    std::function<void(const SAVED_SEND&)> send_;
    saved_sends list_;
    interface_language language_ = interface_language::chinese;
    bool rendering_ = false;
};

}  // namespace corvel
