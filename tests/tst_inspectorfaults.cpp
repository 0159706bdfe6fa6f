#include "inspector/infosection.h"

#include <QLineEdit>
#include <QParallelAnimationGroup>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

class TestInspectorFaults : public QObject
{
    Q_OBJECT

private slots:
    void addingRowStopsFold();
};

// A row added while the section folds must not be undone by the fold's next frame.
void TestInspectorFaults::addingRowStopsFold()
{
    InfoSection section("Body");
    section.addRow("density:", new QLineEdit);
    section.show();
    section.header()->click();
    auto *fold = section.findChild<QParallelAnimationGroup *>();
    QVERIFY(fold);
    QCOMPARE(fold->state(), QAbstractAnimation::Running);

    section.addRow("friction:", new QLineEdit);
    QVERIFY(section.isOpen());
    QCOMPARE(fold->state(), QAbstractAnimation::Stopped);
    QCOMPARE(section.body()->maximumHeight(), section.contentHeight());
    QCOMPARE(section.body()->minimumHeight(), section.contentHeight());
}

QTEST_MAIN(TestInspectorFaults)
#include "tst_inspectorfaults.moc"
