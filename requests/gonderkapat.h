#pragma once

class QBoxLayout;
class QPushButton;
class QWidget;

// The button row of the request windows: "Gönder" (Button2) and "Kapat" (Button1) at the right,
// neither taking Enter from the fields. Added to `layout`; the buttons belong to `owner`.
struct GonderKapat {
    QPushButton* gonder;
    QPushButton* kapat;
};
GonderKapat GonderKapatSatiri(QWidget* owner, QBoxLayout* layout);
