/*
 * Switches the whole application to the Fusion style and a dark palette, so widgets drawn from the
 * palette rather than the style sheet get the dark colours. applyDarkPalette is called once at
 * start-up, before the main window is built.
 */
#include "app/darktheme.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QStyleFactory>

void applyDarkPalette(QApplication &app)
{
    // Fusion draws from the palette on every platform, so the colours below hold everywhere.
    if (auto *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);

    // The palette starts from Qt's default, and each role set below applies to every colour group;
    // roles not listed keep the default.
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    p.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xe8));
    p.setColor(QPalette::Base, QColor(0x43, 0x43, 0x43));
    p.setColor(QPalette::AlternateBase, QColor(0x3a, 0x3a, 0x3a));
    p.setColor(QPalette::Text, QColor(0xf0, 0xf0, 0xf0));
    p.setColor(QPalette::Button, QColor(0x45, 0x45, 0x45));
    p.setColor(QPalette::ButtonText, QColor(0xf0, 0xf0, 0xf0));
    p.setColor(QPalette::ToolTipBase, QColor(0x34, 0x34, 0x34));
    p.setColor(QPalette::ToolTipText, QColor(0xe0, 0xe0, 0xe0));
    p.setColor(QPalette::PlaceholderText, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Highlight, QColor(0x4d, 0x7d, 0xb8));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x5a, 0x8f, 0xcf));
    p.setColor(QPalette::Light, QColor(0x55, 0x55, 0x55));
    p.setColor(QPalette::Midlight, QColor(0x4b, 0x4b, 0x4b));
    p.setColor(QPalette::Mid, QColor(0x3a, 0x3a, 0x3a));
    p.setColor(QPalette::Dark, QColor(0x1f, 0x1f, 0x1f));
    p.setColor(QPalette::Shadow, QColor(0x14, 0x14, 0x14));
    // This runs after the all-group settings, so only the disabled group of these three text roles
    // changes; in the other order the all-group calls would overwrite it.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
    app.setPalette(p);
}
