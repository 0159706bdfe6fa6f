#pragma once

#include "core/workspace.h"
#include "editor/canvas.h"
#include "scene/scene.h"

#include <QString>

// The widget that shows one scene document in an editor tab: the editor's canvas with a prompt
// drawn over its top. All editing happens in the scene.
class View final : public Canvas, public Workspace
{
    Q_OBJECT

public:
    explicit View(QWidget *parent = nullptr);
    ~View() override;

    // The scene document this view created and owns.
    Scene *sceneDocument() const { return m_scene; }

    // A document just read matches its file.
    bool readFromStream(QDataStream &stream) override;
    void writeToStream(QDataStream &stream) override;
    bool isModified() const { return m_scene->isModified(); }
    void markSaved() { m_scene->markSaved(); }
    void markUnsaved() { m_scene->markUnsaved(); }

    QString overlayText() const { return m_overlayText; }
    void setOverlayText(const QString &text);
    // Rubber-band selection exists only in Select mode.
    void setSelectMode(Scene::Mode mode);

    // Draws each joint's link from its parent body through the joint to its child body, an
    // arrow at the child, over the scene.
    void setJointLinksShown(bool shown);
    bool jointLinksShown() const { return m_jointLinksShown; }

signals:
    void modified();
    // The document came to differ from its file, or back to match it.
    void modifiedChanged(bool modified);
    void zoomed(double zoom);

protected:
    void zoomChanged(double zoom) override;
    QRectF contentRect() const override;
    void paintEvent(QPaintEvent *event) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;

private:
    Scene *m_scene;
    QString m_overlayText;
    bool m_jointLinksShown = false;
};
