/*
 * Collapsible group: a checkable header button sits above a scroll-area body whose minimum and
 * maximum heights are animated together, forcing an exact body height throughout a fold. addWidget
 * appends content, opens the section and pins the body to the new content height. Toggling the
 * header runs the parallel animation between zero and contentHeight. contentHeight counts a nested
 * section as its header plus its own content height, so nested sections size their parent.
 */
#include "inspector/infosection.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kFoldDurationMs = 100;
constexpr int kRowIndent = 8;
} // namespace

InfoSection::InfoSection(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_header(new QToolButton(this))
    , m_body(new QScrollArea(this))
    , m_animation(new QParallelAnimationGroup(this))
    , m_maxHeightAnimation(new QPropertyAnimation(m_body, "maximumHeight", m_animation))
    , m_minHeightAnimation(new QPropertyAnimation(m_body, "minimumHeight", m_animation))
{
    m_header->setText(title);
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_header->setCheckable(true);
    // Sections start open, matching the down arrow set next.
    m_header->setChecked(true);
    m_header->setIconSize(QSize(8, 8));
    m_header->setCursor(Qt::PointingHandCursor);
    m_header->setObjectName(QStringLiteral("SectionHeader"));
    updateArrow(true);

    m_body->setFrameShape(QFrame::NoFrame);
    m_body->setWidgetResizable(true);
    m_body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_body->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The Maximum vertical policy keeps the body no taller than its hint, so it can shrink to zero
    // while folded.
    m_body->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Maximum);
    auto *rows = new QWidget;
    m_bodyLayout = new QVBoxLayout(rows);
    m_bodyLayout->setContentsMargins(8, 6, 8, 6);
    m_bodyLayout->setSpacing(6);
    m_bodyLayout->setAlignment(Qt::AlignTop);
    m_body->setWidget(rows);

    // Both bounds move in step, because animating only one would let the layout pick any height in
    // between.
    for (QPropertyAnimation *animation : {m_maxHeightAnimation, m_minHeightAnimation}) {
        animation->setDuration(kFoldDurationMs);
        m_animation->addAnimation(animation);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_header);
    layout->addWidget(m_body);

    connect(m_header, &QToolButton::toggled, this, &InfoSection::onToggled);
}

bool InfoSection::isOpen() const
{
    return m_header->isChecked();
}

void InfoSection::addWidget(QWidget *widget)
{
    if (!widget)
        return;
    widget->setAutoFillBackground(false);
    m_bodyLayout->addWidget(widget);
    // A fold still running would overwrite the height pinned below with its next frame.
    m_animation->stop();

    {
        const QSignalBlocker blocker(m_header);
        // Blocked so that reopening here does not start the fold animation; the arrow is updated
        // by hand instead.
        m_header->setChecked(true);
    }
    updateArrow(true);

    // Pinning both bounds to the content height shows the new row at once instead of animating it
    // in.
    const int height = contentHeight();
    m_body->setMinimumHeight(height);
    m_body->setMaximumHeight(height);

    int endValue = m_body->widget()->sizeHint().height();
    if (auto *section = qobject_cast<InfoSection *>(widget))
        endValue += section->contentHeight();
    m_maxHeightAnimation->setEndValue(endValue);
    m_minHeightAnimation->setEndValue(endValue);
}

void InfoSection::addRow(const QString &label, QWidget *editor)
{
    QWidget *row = makePair(label, editor);
    row->setContentsMargins(kRowIndent, 0, 0, 0);
    addWidget(row);
}

void InfoSection::addRowGroup(const QStringList &labels, const QList<QWidget *> &editors)
{
    auto *line = new QWidget;
    auto *layout = new QHBoxLayout(line);
    layout->setSpacing(12);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignLeft);
    // Extra labels or editors without a partner are dropped; for example, 3 labels and 2 editors
    // give 2 pairs.
    const qsizetype pairs = qMin(labels.size(), editors.size());
    for (qsizetype i = 0; i < pairs; ++i)
        layout->addWidget(makePair(labels.at(i), editors.at(i)));
    line->setContentsMargins(kRowIndent, 0, 0, 0);
    addWidget(line);
}

int InfoSection::contentHeight() const
{
    if (!m_body || !m_bodyLayout)
        return 0;
    int height = 0;
    const int count = m_bodyLayout->count();
    for (int i = 0; i < count; ++i) {
        QLayoutItem *item = m_bodyLayout->itemAt(i);
        // A nested section counts as its header plus its full content, even when that section is
        // folded.
        if (auto *section = qobject_cast<InfoSection *>(item->widget()))
            height += section->header()->sizeHint().height() + section->contentHeight();
        else
            height += item->sizeHint().height();
    }
    const QMargins margins = m_bodyLayout->contentsMargins();
    height += margins.top() + margins.bottom();
    // Example: three rows of 20 px, margins of 6 and 6, and spacing of 6 give 60 + 12 + 12 = 84.
    height += m_bodyLayout->spacing() * qMax(0, count - 1);
    return height;
}

void InfoSection::onToggled(bool open)
{
    updateArrow(open);
    const int height = contentHeight();
    // Stopping first lets a fold reverse mid-run; the new run starts from the full range, not from
    // the current height.
    m_animation->stop();
    for (QPropertyAnimation *animation : {m_maxHeightAnimation, m_minHeightAnimation}) {
        animation->setDuration(kFoldDurationMs);
        // Opening runs from 0 to height and closing from height to 0, for example 0 to 84 over 100
        // ms.
        animation->setStartValue(open ? 0 : height);
        animation->setEndValue(open ? height : 0);
    }
    m_animation->start();
}

void InfoSection::updateArrow(bool open)
{
    m_header->setIcon(QIcon(open ? QStringLiteral(":/assets/down_arrow.svg")
                                 : QStringLiteral(":/assets/right_arrow.svg")));
}

QWidget *InfoSection::makePair(const QString &label, QWidget *editor)
{
    auto *pair = new QWidget;
    auto *layout = new QHBoxLayout(pair);
    layout->setSpacing(4);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignLeft);
    // An empty label adds no QLabel, so the editor sits flush left.
    if (!label.isEmpty()) {
        auto *text = new QLabel(label, pair);
        text->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        layout->addWidget(text);
    }
    if (editor) {
        editor->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        layout->addWidget(editor);
        // A field of a quantity with a unit says which, right after the number.
        if (const QString unit = editor->property("unit").toString(); !unit.isEmpty()) {
            // The unit text comes from the editor's "unit" property, and the object name lets
            // style sheets address the label.
            auto *suffix = new QLabel(unit, pair);
            suffix->setObjectName(QStringLiteral("FieldUnit"));
            layout->addWidget(suffix);
        }
    }
    return pair;
}
