// The about box: the program's icon, its version (the one the main window's caption shows)
// and a rights line; the same texts in both languages.
#pragma once

#include <QDialog>

#include "kit/qt/template_builder.hpp"

namespace corvel {

class about_box : public QDialog {
    Q_OBJECT
public:
    explicit about_box(QWidget* parent = nullptr);
    const built_dialog& controls() const { return controls_; }

    static constexpr const char* RIGHTS_TEXT = "Copyright (C) 2026 Corvel_cfg";

private:
    built_dialog controls_;
};

}  // namespace corvel
