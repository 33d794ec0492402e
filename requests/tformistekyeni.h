#pragma once

// The request form window: the login opens it for a computer the server does not know, so
// that the dealer can ask the distributor for an account on the distributor's web form. The
// form opens in the desktop's browser; the window shows its address until "Kapat".

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

// The form's address: the web site's root address + "formmailgonder.aspx?carino=0&kullanici=
// &id=" + the computer identity, as it is (not encoded; "kullanici=" is followed by a blank).
QString IstekFormuAdresi(const QString& webRoot, const QString& identity);

class Tformistekyeni : public QDialog {
    Q_OBJECT

public:
    explicit Tformistekyeni(QWidget* owner = nullptr);
    ~Tformistekyeni() override;

    // Loads the address: shown in the window and opened in the browser when the window shows.
    void Ac(const QString& address);
    QString Adres() const { return adres_; }

    QLabel* sitem = nullptr;
    QPushButton* Button1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString adres_;
    bool acildi_ = false;
};
