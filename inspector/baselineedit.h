#pragma once

#include <QLineEdit>
#include <QString>

// Line edit of the inspector rows: leaving it is the only way to commit, so Return and Enter
// only drop the focus, and focusing it selects the whole text for quick overtyping.
class BaseLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit BaseLineEdit(QWidget *parent = nullptr);

    // The text the editor held when it last received focus.
    QString focusText() const { return m_focusText; }

signals:
    void focusIn();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

    QString m_focusText;
};
