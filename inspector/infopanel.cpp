/*
 * Stacks sections inside a frameless, vertically scrolling area. The constructor builds an inner
 * widget whose top-aligned layout receives every section passed to addSection.
 */
#include "inspector/infopanel.h"

#include <QScrollArea>
#include <QVBoxLayout>

InfoPanel::InfoPanel(QWidget *parent)
    : QWidget(parent)
    , m_scrollArea(new QScrollArea(this))
{
    auto *layout = new QVBoxLayout(this);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::MinimumExpanding);
    layout->addWidget(m_scrollArea);

    auto *sections = new QWidget;
    m_sectionLayout = new QVBoxLayout(sections);
    m_sectionLayout->setContentsMargins(0, 0, 0, 0);
    m_sectionLayout->setAlignment(Qt::AlignTop);
    m_scrollArea->setWidget(sections);
}

void InfoPanel::addSection(QWidget *section)
{
    if (!section)
        return;
    // Reparenting to the scroll area's inner widget gives the panel ownership; a null section is
    // ignored.
    section->setParent(m_scrollArea->widget());
    m_sectionLayout->addWidget(section);
}
