/*
 * Builds a row of two buttons pushed to the right by a stretch, parents them to owner, and appends
 * the row as a nested layout at the end of layout; callers connect the returned pointers.
 */
#include "requests/gonderkapat.h"

#include <QBoxLayout>
#include <QPushButton>

GonderKapat GonderKapatSatiri(QWidget* owner, QBoxLayout* layout) {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* gonder = new QPushButton(QStringLiteral("Gönder"), owner);
    gonder->setObjectName(QStringLiteral("Button2"));
    auto* kapat = new QPushButton(QStringLiteral("Kapat"), owner);
    kapat->setObjectName(QStringLiteral("Button1"));
    gonder->setAutoDefault(false);
    kapat->setAutoDefault(false);
    buttons->addWidget(gonder);
    buttons->addWidget(kapat);
    layout->addLayout(buttons);
    return {gonder, kapat};
}
