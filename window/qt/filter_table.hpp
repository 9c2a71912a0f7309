// The filter table of the main window: up to 14 acceptance filters as a FILTER_LIST (numbers
// and type codes), rendered in the current language, edited with Add, Modify (also a
// double-click anywhere in the table) and Delete through the filter editor. Nothing is sent
// while the user edits: a save takes the list, a read rebuilds it with no row chosen. The rows
// an imported profile changed are marked (tinted, and described to a screen reader).
#pragma once

#include <QObject>

#include <array>

#include "kit/qt/template_builder.hpp"
#include "lang/lang.hpp"
#include "protocol/device_params.hpp"
#include "window/filter_rows.hpp"
#include "window/qt/filter_editor.hpp"

class QTableWidget;

namespace corvel {

class filter_table : public QObject {
    Q_OBJECT
public:
    // Works on the main window's filter list and its three buttons; the editor and the
    // message boxes belong to `window`.
    filter_table(const built_dialog& controls, QWidget* window);
    ~filter_table() override;

    // The language changed: headings, column widths and the rows' type names.
    void retranslate(interface_language language);

    const FILTER_LIST& list() const { return list_; }
    // A complete read: the module's filters, no row chosen; the marks of an import go.
    void show_params(const DEVICE_PARAMS& params);
    // An import: the filters of `imported` (a profile laid over `shown`, what the table gave)
    // into the table when the profile changed any; the rows it changed are marked until the
    // next read, save or import.
    void import_params(const DEVICE_PARAMS& shown, const DEVICE_PARAMS& imported);
    // The rows an import marked (true at a row's index); whether it changed the table at all
    // (rows may have gone).
    const std::array<bool, FILTER_COUNT>& marked_rows() const { return marked_; }
    bool changed_by_import() const { return changed_; }
    void clear_marks();
    // A save: the list into the record's 14 entries.
    void collect_params(DEVICE_PARAMS& params) const { collect_filters(list_, params); }

    filter_editor& editor() { return *editor_; }

    // The buttons' actions.
    void on_add();
    void on_modify();
    void on_delete();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableWidget* table() const;
    void render();
    void fit_columns();
    // The chosen row; -1 when none is.
    int chosen_row() const;
    void show_no_selection_box();
    void open_editor(int row, const FILTER_EDITOR_VALUES& prefill);
    void on_editor_closed();

    const built_dialog& controls_;
    QWidget* window_;
    filter_editor* editor_;
    FILTER_LIST list_;
    std::array<bool, FILTER_COUNT> marked_{};  // rows changed by the last import
    bool changed_ = false;                     // the last import changed the table
    interface_language language_ = interface_language::chinese;
    int editor_row_ = -1;  // the row Modify opened the editor for; -1 for Add
};

}  // namespace corvel
