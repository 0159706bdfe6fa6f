#include "inspector/baselineedit.h"

#include <QKeyEvent>
#include <QTimer>

BaseLineEdit::BaseLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setStyleSheet(QStringLiteral("QLineEdit { background-color: #434343; "
                                 "selection-background-color: #4d7db8; color: #f0f0f0; }"));
}

void BaseLineEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        clearFocus();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void BaseLineEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    m_focusText = text();
    emit focusIn();
    // Deferred, so that the mouse press which gave the focus does not undo the selection.
    QTimer::singleShot(0, this, &QLineEdit::selectAll);
}
