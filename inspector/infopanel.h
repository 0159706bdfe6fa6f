#pragma once

#include <QWidget>

class QScrollArea;
class QVBoxLayout;

// Scrolling column of sections: the property panel of one object.
class InfoPanel : public QWidget
{
    Q_OBJECT

public:
    explicit InfoPanel(QWidget *parent = nullptr);

    // Appends a section (usually an InfoSection); the panel takes ownership.
    void addSection(QWidget *section);

    QScrollArea *scrollArea() const { return m_scrollArea; }

private:
    QScrollArea *m_scrollArea;
    QVBoxLayout *m_sectionLayout;
};
