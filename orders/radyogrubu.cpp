/*
 * A captioned group box of exclusive radio buttons. Each entry's index in buttons_ is also its
 * QButtonGroup id, and ids_ holds the caller's identifier at the same index. Add appends to both
 * vectors and Clear empties both. Clicked and ItemIndex report indices, and ItemId turns an index
 * into the caller's identifier.
 */
#include "orders/radyogrubu.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

RadyoGrubu::RadyoGrubu(const QString& caption, QWidget* parent)
    : QGroupBox(caption, parent), layout_(new QVBoxLayout(this)), group_(new QButtonGroup(this)) {
    group_->setExclusive(true);
    connect(group_, &QButtonGroup::idClicked, this, [this](int index) { emit Clicked(index); });
}

void RadyoGrubu::Clear() {
    for (QRadioButton* b : buttons_) {
        group_->removeButton(b);
        // Deleting a button also takes it out of the layout.
        delete b;
    }
    buttons_.clear();
    ids_.clear();
}

void RadyoGrubu::Add(const QString& name, int id) {
    auto* button = new QRadioButton(name, this);
    button->setObjectName(name);
    // The index is read before the push, so it equals the new button's position; after Clear the
    // numbering starts again at 0.
    const int index = Count();
    group_->addButton(button, index);
    layout_->addWidget(button);
    buttons_.push_back(button);
    ids_.push_back(id);
}

QString RadyoGrubu::Item(int index) const {
    return buttons_.at(static_cast<size_t>(index))->text();
}

int RadyoGrubu::ItemId(int index) const {
    return ids_.at(static_cast<size_t>(index));
}

int RadyoGrubu::ItemIndex() const {
    // QButtonGroup returns -1 when no button is checked.
    return group_->checkedId();
}

void RadyoGrubu::SetItemIndex(int index) {
    // An index out of range is ignored; this method cannot clear a selection.
    if (index >= 0 && index < Count()) {
        buttons_[static_cast<size_t>(index)]->setChecked(true);
    }
}
