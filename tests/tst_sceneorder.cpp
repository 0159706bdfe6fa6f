// The scene lists its objects topmost first by walking its object tree; that order must stay
// the one Qt's own sorted listing gives, since files, the clipboard and exports are written in it.

#include "scene/circleshape.h"
#include "scene/joint.h"
#include "scene/rectshape.h"
#include "scene/scene.h"
#include "sceneviewfixture.h"
#include "tests/scenebuilder.h"

#include <QTest>

#include <functional>
#include <vector>

namespace {

using scenebuilder::add;

QList<SceneObject *> qtOrder(Scene &scene)
{
    QList<SceneObject *> objects;
    // Only Qt's spatial index sorts the whole list; the scene itself runs without one.
    scene.setItemIndexMethod(QGraphicsScene::BspTreeIndex);
    const QList<QGraphicsItem *> items = scene.items(Qt::DescendingOrder);
    scene.setItemIndexMethod(QGraphicsScene::NoIndex);
    for (QGraphicsItem *item : items) {
        SceneObject *obj = asSceneObject(item);
        if (obj && obj != scene.proxy())
            objects.append(obj);
    }
    return objects;
}

// Bodies in a row; body i hangs from body parents[i] when that is not -1.
std::vector<Shape *> buildForest(Scene &scene, const std::vector<int> &parents)
{
    std::vector<Shape *> bodies;
    for (std::size_t i = 0; i < parents.size(); ++i) {
        const QPointF at(double(i) * 50.0, double(i % 3) * 40.0);
        if (i % 2)
            bodies.push_back(add<CircleShape>(scene, at, 30.0, 30.0));
        else
            bodies.push_back(add<RectShape>(scene, at, 40.0, 30.0));
    }
    for (std::size_t i = 0; i < parents.size(); ++i) {
        if (parents[i] >= 0)
            scenebuilder::join(scene, bodies[i]->scenePos(), bodies[i],
                               bodies[std::size_t(parents[i])]);
    }
    return bodies;
}

using Step = std::function<void(Scene &, const std::vector<Shape *> &)>;

} // namespace

Q_DECLARE_METATYPE(Step)

class TestSceneOrder : public QObject
{
    Q_OBJECT

private slots:
    void matchesQtStacking_data();
    void matchesQtStacking();
};

void TestSceneOrder::matchesQtStacking_data()
{
    QTest::addColumn<std::vector<int>>("parents");
    QTest::addColumn<Step>("step");

    const std::vector<int> forest{-1, 0, 0, 1, -1, 4, 3, -1, 7, 8};
    QTest::newRow("forest") << forest << Step([](Scene &, const std::vector<Shape *> &) {});
    QTest::newRow("chain") << std::vector<int>{-1, 0, 1, 2, 3, 4, 5, 6}
                           << Step([](Scene &, const std::vector<Shape *> &) {});
    QTest::newRow("z values and a child stacked behind its parent")
        << forest << Step([](Scene &, const std::vector<Shape *> &b) {
               b[0]->setZValue(2.0);
               b[4]->setZValue(-1.0);
               b[3]->setZValue(1.0); // above its sibling joint
               b[2]->setFlag(QGraphicsItem::ItemStacksBehindParent, true);
               b[5]->parentJoint()->setZValue(-3.0);
           });
    QTest::newRow("undone deletion re-adds in another order")
        << forest << Step([](Scene &scene, const std::vector<Shape *> &b) {
               b[1]->setSelected(true);
               b[7]->setSelected(true);
               scene.deleteSelection(true);
               scene.undoStep();
           });
    QTest::newRow("unlinked and relinked bodies")
        << forest << Step([](Scene &, const std::vector<Shape *> &b) {
               b[3]->parentJoint()->setBodyBId(-1); // b3 becomes top-level, after the others
               b[8]->parentJoint()->setBodyAId(b[4]->id());
           });
}

void TestSceneOrder::matchesQtStacking()
{
    QFETCH(std::vector<int>, parents);
    QFETCH(Step, step);
    SceneViewFixture fixture;
    QVERIFY(fixture.exposed());
    Scene &scene = *fixture.scene;
    const std::vector<Shape *> bodies = buildForest(scene, parents);
    QCoreApplication::processEvents();
    step(scene, bodies);
    QCoreApplication::processEvents();
    QCOMPARE(scene.sceneObjects(), qtOrder(scene));
}

QTEST_MAIN(TestSceneOrder)
#include "tst_sceneorder.moc"
