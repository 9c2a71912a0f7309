// The comparison of the module with the window: a table of the fields whose values differ
// between the configuration just read from the module and the one the window's controls show,
// with each field's caption and both values in the window's language. It only shows; nothing
// in it changes the controls or the module. Opened window-modal; Close, Enter or Escape close it.
#pragma once

#include <QDialog>

#include <vector>

#include "kit/qt/template_builder.hpp"
#include "lang/lang.hpp"
#include "profile/params_diff.hpp"

class QTableWidget;

namespace corvel {

class compare_window : public QDialog {
    Q_OBJECT
public:
    explicit compare_window(QWidget* parent);

    // Shows these differences (first the module's values, second the window's) and opens.
    void show_differences(std::vector<FIELD_DIFFERENCE> differences, interface_language language);
    // The language changed: the same comparison in the other language.
    void retranslate(interface_language language);

    const std::vector<FIELD_DIFFERENCE>& differences() const { return differences_; }
    const built_dialog& controls() const { return controls_; }

private:
    QTableWidget* table() const;
    void render();
    void fit_columns();

    built_dialog controls_;
    std::vector<FIELD_DIFFERENCE> differences_;
    interface_language language_ = interface_language::chinese;
};

}  // namespace corvel
