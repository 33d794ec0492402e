#pragma once

#include <QGroupBox>

#include <vector>

class QButtonGroup;
class QRadioButton;
class QVBoxLayout;

// A captioned group of radio buttons whose entries each keep an integer identifier (the
// delivery and cargo types of the order dialog). No entry is selected until one is chosen.
class RadyoGrubu : public QGroupBox {
    Q_OBJECT
public:
    explicit RadyoGrubu(const QString& caption, QWidget* parent = nullptr);

    void Clear();
    void Add(const QString& name, int id);
    int Count() const { return static_cast<int>(buttons_.size()); }
    QString Item(int index) const;
    int ItemId(int index) const;
    // The selected entry's index, -1 when none is selected.
    int ItemIndex() const;
    void SetItemIndex(int index);
    QRadioButton* Button(int index) const { return buttons_.at(static_cast<size_t>(index)); }

signals:
    // The user clicked an entry.
    void Clicked(int index);

private:
    QVBoxLayout* layout_;
    QButtonGroup* group_;
    std::vector<QRadioButton*> buttons_;
    std::vector<int> ids_;
};
