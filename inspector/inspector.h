#pragma once

#include "inspector/expandablewidget.h"

class SceneObject;

// The "PROPERTIES" side panel: shows the property panel of one scene object at a time.
class Inspector final : public ExpandableWidget
{
    Q_OBJECT

public:
    // The narrowest the properties may be with every row whole: a label, a number and its unit.
    static constexpr int kNarrowestRows = 250;

    explicit Inspector(const QString &title, QWidget *parent = nullptr);

    // Drops the panel on display (deleted later), leaving the area empty.
    void clear();

public slots:
    // Builds a fresh panel for obj, replacing the one on display; null just clears.
    void inspect(SceneObject *obj);
};
