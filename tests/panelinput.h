#pragma once

// Typing into the property panel's fields the way a user does.

#include "inspector/infofloatedit.h"

#include <QLabel>
#include <QLineEdit>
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

// Gives widget the keyboard focus and waits until it has it, as a click would.
inline bool focus(QWidget *widget)
{
    if (!widget)
        return false;
    widget->setFocus();
    return QTest::qWaitFor([widget] { return widget->hasFocus(); });
}

// Focuses edit and replaces its text with text key by key, without committing it.
inline bool retype(QLineEdit *edit, const QString &text)
{
    if (!focus(edit))
        return false;
    edit->selectAll();
    QTest::keyClicks(edit, text);
    return true;
}

// retype, then Return; true when the field gave up its focus (it was committed or refused).
inline bool type(QLineEdit *edit, const QString &text)
{
    if (!retype(edit, text))
        return false;
    QTest::keyClick(edit, Qt::Key_Return);
    return !edit->hasFocus();
}

} // namespace panelinput
