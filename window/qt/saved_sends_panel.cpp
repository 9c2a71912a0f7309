#include "window/qt/saved_sends_panel.hpp"

#include <QAction>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>

#include <utility>

#include "lang/console_texts.hpp"
#include "window/qt/main_window_template.hpp"

namespace corvel {

using namespace main_controls;

saved_sends_panel::saved_sends_panel(const built_dialog& controls, std::function<void(const SAVED_SEND&)> send)
    : view_(controls.get<QListWidget>(saved_list)), send_(std::move(send))
{
    // Renamed in place only when asked (F2, the menu): a double-click sends.
    view_->setEditTriggers(QAbstractItemView::EditKeyPressed);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    view_->installEventFilter(this);
    connect(view_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { send_chosen(); });
    connect(view_, &QListWidget::itemChanged, this, &saved_sends_panel::on_item_changed);
    connect(view_, &QWidget::customContextMenuRequested, this, &saved_sends_panel::show_menu);
}

saved_sends_panel::~saved_sends_panel() { view_->removeEventFilter(this); }

void saved_sends_panel::retranslate(interface_language language)
{
    language_ = language;
    view_->setAccessibleDescription(qs(in_language(DESCRIPTION_SAVED_SENDS, language)));
    view_->setToolTip(qs(in_language(DESCRIPTION_SAVED_SENDS, language)));
    render();
}

void saved_sends_panel::apply_settings(const SETTINGS& settings)
{
    list_.assign(settings.saved_sends);
    render();
}

void saved_sends_panel::store_settings(SETTINGS& settings) const { settings.saved_sends = list_.sends(); }

bool saved_sends_panel::add(const std::string& text, bool hex, send_checksum checksum)
{
    const std::optional<std::size_t> added = list_.add(text, hex, checksum);
    if (!added)
        return false;
    render();
    choose(*added);
    return true;
}

std::optional<std::size_t> saved_sends_panel::chosen() const
{
    const int row = view_->currentRow();
    if (row < 0 || static_cast<std::size_t>(row) >= list_.size() || !view_->currentItem()->isSelected())
        return std::nullopt;
    return static_cast<std::size_t>(row);
}

void saved_sends_panel::send_chosen()
{
    if (const std::optional<std::size_t> index = chosen())
        send_(list_.sends()[*index]);
}

void saved_sends_panel::rename_chosen()
{
    if (const std::optional<std::size_t> index = chosen())
        view_->editItem(view_->item(static_cast<int>(*index)));
}

void saved_sends_panel::delete_chosen()
{
    const std::optional<std::size_t> index = chosen();
    if (!index || !list_.remove(*index))
        return;
    render();
    if (list_.size() > 0)
        choose(std::min(*index, list_.size() - 1));
}

void saved_sends_panel::move_chosen(int step)
{
    const std::optional<std::size_t> index = chosen();
    if (!index)
        return;
    if (const std::optional<std::size_t> to = list_.move(*index, step)) {
        render();
        choose(*to);
    }
}

void saved_sends_panel::choose(std::size_t index)
{
    view_->setCurrentRow(static_cast<int>(index));
    view_->scrollToItem(view_->currentItem());
}

void saved_sends_panel::render()
{
    rendering_ = true;
    const int row = view_->currentRow();
    view_->clear();
    for (const SAVED_SEND& send : list_.sends()) {
        auto* item = new QListWidgetItem(qs(send.name), view_);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        // What it sends, in which mode and with which checksum: its tooltip, and what a screen
        // reader hears after its name.
        const std::string about(in_language(
            with_arguments(TIP_SAVED_SEND, {send.text, send.hex ? WORD_HEX_MODE : WORD_TEXT_MODE,
                                            checksum_kind(checksum_of_saved(send)).text}),
            language_));
        item->setToolTip(qs(about));
        item->setData(Qt::AccessibleDescriptionRole, qs(about));
    }
    if (row >= 0 && row < view_->count())
        view_->setCurrentRow(row);
    rendering_ = false;
}

void saved_sends_panel::on_item_changed(QListWidgetItem* item)
{
    if (rendering_)
        return;
    // A name typed in place: blanks only keep the old name.
    const int row = view_->row(item);
    if (row < 0 || static_cast<std::size_t>(row) >= list_.size())
        return;
    list_.rename(static_cast<std::size_t>(row), to_std(item->text()));
    // The item shows the name kept (cut, on one line); it stays, since the edit is still
    // finishing with it.
    rendering_ = true;
    item->setText(qs(list_.sends()[static_cast<std::size_t>(row)].name));
    rendering_ = false;
}

bool saved_sends_panel::eventFilter(QObject* watched, QEvent* event)
{
    // While a name is typed in place the keys go to its editor, not here.
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool alt = key->modifiers() == Qt::AltModifier;
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            send_chosen();
            return true;
        }
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            delete_chosen();
            return true;
        }
        if (alt && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            move_chosen(key->key() == Qt::Key_Up ? -1 : +1);
            return true;
        }
        // Enter chooses nothing here and sends nothing: the window takes it and does nothing.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            return false;
    }
    return QObject::eventFilter(watched, event);
}

void saved_sends_panel::show_menu(const QPoint& at)
{
    if (QListWidgetItem* item = view_->itemAt(at))
        view_->setCurrentItem(item);
    const bool one = chosen().has_value();
    auto* menu = new QMenu(view_);
    menu->setObjectName(QStringLiteral("saved_menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto add = [&](const ADDED_TEXT& text, QKeySequence keys, bool enabled, auto action) {
        QAction* item = menu->addAction(qs(in_language(text, language_)), this, action);
        item->setShortcut(keys);  // shown, and taken while the menu is open
        item->setShortcutContext(Qt::WidgetShortcut);
        item->setShortcutVisibleInContextMenu(true);
        item->setEnabled(enabled);
    };
    const std::optional<std::size_t> index = chosen();
    add(MENU_SEND_SAVED, QKeySequence(Qt::Key_Space), one, [this] { send_chosen(); });
    add(MENU_RENAME_SAVED, QKeySequence(Qt::Key_F2), one, [this] { rename_chosen(); });
    add(MENU_DELETE_SAVED, QKeySequence(QKeySequence::Delete), one, [this] { delete_chosen(); });
    add(MENU_MOVE_UP, QKeySequence(Qt::ALT | Qt::Key_Up), one && *index > 0, [this] { move_chosen(-1); });
    add(MENU_MOVE_DOWN, QKeySequence(Qt::ALT | Qt::Key_Down), one && *index + 1 < list_.size(),
        [this] { move_chosen(+1); });
    menu->popup(view_->viewport()->mapToGlobal(at));
}

}  // namespace corvel
