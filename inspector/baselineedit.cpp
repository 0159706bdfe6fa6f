/*
 * Line edit that records its text at focus-in so Esc can restore it, and shows a refusal as a
 * tooltip, a "refused" style property and a label inserted after it in its parent's box layout.
 */
#include "inspector/baselineedit.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>
#include <QTimer>

BaseLineEdit::BaseLineEdit(QWidget *parent)
    : QLineEdit(parent)
{}

void BaseLineEdit::keyPressEvent(QKeyEvent *event)
{
    // The key never reaches QLineEdit, so any commit happens only when the focus leaves.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        clearFocus();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        // The old text is restored and the refusal cleared before the focus goes, so whatever runs
        // on focus loss sees the restored value.
        revertEdit();
        setRefusal({});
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

void BaseLineEdit::revertEdit()
{
    setText(m_focusText);
}

void BaseLineEdit::setRefusal(const QString &reason)
{
    if (reason == m_refusal)
        return;
    m_refusal = reason;
    setToolTip(reason);
    setProperty("refused", !reason.isEmpty());
    // Unpolishing and polishing makes the style sheet re-read the changed "refused" property.
    style()->unpolish(this);
    style()->polish(this);

    // The reason goes right after the field in the row that holds it.
    auto *row = parentWidget() ? qobject_cast<QBoxLayout *>(parentWidget()->layout()) : nullptr;
    // The label is made once, only for a nonempty reason when the parent has a box layout; later
    // calls reuse it and hide it for an empty reason.
    if (!m_message && row && !reason.isEmpty()) {
        m_message = new QLabel(parentWidget());
        m_message->setObjectName(QStringLiteral("fieldRefusal"));
        row->insertWidget(row->indexOf(this) + 1, m_message);
    }
    if (m_message) {
        m_message->setText(reason);
        m_message->setVisible(!reason.isEmpty());
    }
}
