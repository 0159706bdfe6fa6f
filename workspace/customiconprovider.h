#pragma once

#include <QFileIconProvider>
#include <QIcon>

// Scene files and scripts get the program's own icons; everything else the platform's. The
// model asks for a file's icon and type on the GUI thread for every file it lists, so both are
// answered from memory, without reading the file or an icon again.
class CustomIconProvider final : public QFileIconProvider
{
public:
    CustomIconProvider();

    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo &info) const override;
    QString type(const QFileInfo &info) const override;

private:
    QIcon m_sceneIcon;
    QIcon m_scriptIcon;
};
