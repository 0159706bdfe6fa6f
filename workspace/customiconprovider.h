#pragma once

#include <QFileIconProvider>

// Scene files and scripts get the program's own icons; everything else the platform's.
class CustomIconProvider final : public QFileIconProvider
{
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo &info) const override;
};
