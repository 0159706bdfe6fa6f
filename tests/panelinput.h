#pragma once

// Typing into the property panel's fields the way a user does.

#include "inspector/infofloatedit.h"

#include <QLabel>
#include <QTest>
#include <QWidget>

namespace panelinput {

// The number field beside the label text in panel, or null.
inline InfoFloatEdit *field(QWidget *panel, const QString &label)
{
    for (QLabel *text : panel ? panel->findChildren<QLabel *>() : QList<QLabel *>()) {
        if (text->text() == label)
            return text->parentWidget()->findChild<InfoFloatEdit *>();
    }
    return nullptr;
}

// Focuses edit, replaces its text with text key by key and presses Return; true when the edit
// was committed (the field gave up its focus).
inline bool type(InfoFloatEdit *edit, const QString &text)
{
    if (!edit)
        return false;
    edit->setFocus();
    if (!QTest::qWaitFor([edit] { return edit->hasFocus(); }))
        return false;
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
    return !edit->hasFocus();
}

} // namespace panelinput
