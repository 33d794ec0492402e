#include "client/ayar.h"

#include "platform/identity.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace {

// One line of the file as read: a section head, a key with its value, or anything else
// (comments, blank lines), which is written back unchanged.
struct IniLine {
    enum Kind { Section, Key, Other } kind = Other;
    QString name; // section or key name
    QString value;
    QString raw;
};

IniLine ParseLine(const QString& raw) {
    IniLine line;
    line.raw = raw;
    const QString trimmed = raw.trimmed();
    if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
        line.kind = IniLine::Section;
        line.name = trimmed.mid(1, trimmed.size() - 2).trimmed();
    } else if (const qsizetype eq = raw.indexOf(u'='); eq > 0 && !trimmed.startsWith(u';')) {
        line.kind = IniLine::Key;
        line.name = raw.left(eq).trimmed();
        line.value = raw.mid(eq + 1).trimmed();
    }
    return line;
}

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

std::vector<IniLine> ReadLines(const QByteArray& bytes) {
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF))) {
        text.remove(0, 1);
    }
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList rows = text.split(u'\n');
    if (!rows.isEmpty() && rows.last().isEmpty()) {
        rows.removeLast();
    }
    std::vector<IniLine> lines;
    for (const QString& row : rows) {
        lines.push_back(ParseLine(row));
    }
    return lines;
}

// The value of a key of a section, if the file has it.
std::optional<QString> Find(const std::vector<IniLine>& lines, const QString& section, const QString& key) {
    bool inSection = false;
    for (const IniLine& line : lines) {
        if (line.kind == IniLine::Section) {
            inSection = SameName(line.name, section);
        } else if (inSection && line.kind == IniLine::Key && SameName(line.name, key)) {
            return line.value;
        }
    }
    return std::nullopt;
}

// Sets a key of a section, adding the key (and the section) when missing.
void Set(std::vector<IniLine>& lines, const QString& section, const QString& key, const QString& value) {
    IniLine entry;
    entry.kind = IniLine::Key;
    entry.name = key;
    entry.value = value;
    entry.raw = key + u'=' + value;

    bool inSection = false;
    std::optional<size_t> sectionEnd;
    for (size_t i = 0; i < lines.size(); ++i) {
        IniLine& line = lines[i];
        if (line.kind == IniLine::Section) {
            if (inSection) {
                break;
            }
            inSection = SameName(line.name, section);
            if (inSection) {
                sectionEnd = i + 1;
            }
        } else if (inSection) {
            if (line.kind == IniLine::Key && SameName(line.name, key)) {
                entry.name = line.name;
                entry.raw = line.name + u'=' + value;
                line = entry;
                return;
            }
            if (line.kind == IniLine::Key) {
                sectionEnd = i + 1;
            }
        }
    }
    if (sectionEnd) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*sectionEnd), entry);
        return;
    }
    IniLine head;
    head.kind = IniLine::Section;
    head.name = section;
    head.raw = u'[' + section + u']';
    lines.push_back(head);
    lines.push_back(entry);
}

} // namespace

QString AyarDosyasiYolu() {
    return QString::fromStdString(AyarKlasoruAl()) + QStringLiteral("/ayar.ini");
}

std::optional<AyarBilgisi> AyarDosyasiOku(const QString& path) {
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const std::vector<IniLine> lines = ReadLines(file.readAll());
    const QString section = QString::fromUtf8(kAyarBolumu);
    AyarBilgisi ayar;
    if (auto value = Find(lines, section, QString::fromUtf8(kAyarHatirla))) {
        bool ok = false;
        const int number = value->toInt(&ok);
        ayar.hatirla = ok ? number != 0 : true;
    }
    ayar.isim = Find(lines, section, QString::fromUtf8(kAyarIsim)).value_or(QString());
    ayar.sifre = Find(lines, section, QString::fromUtf8(kAyarSifre)).value_or(QString());
    return ayar;
}

bool AyarDosyasiYaz(const QString& path, const AyarBilgisi& ayar) {
    std::vector<IniLine> lines;
    if (QFile existing(path); existing.open(QIODevice::ReadOnly)) {
        lines = ReadLines(existing.readAll());
    }
    const QString section = QString::fromUtf8(kAyarBolumu);
    // A line break inside a value would start a new line of the file.
    auto oneLine = [](QString text) { return text.remove(u'\r').remove(u'\n'); };
    Set(lines, section, QString::fromUtf8(kAyarIsim), oneLine(ayar.isim));
    // A password found here is blanked: it is kept in the desktop's key store only.
    Set(lines, section, QString::fromUtf8(kAyarSifre), QString());
    Set(lines, section, QString::fromUtf8(kAyarHatirla),
        ayar.hatirla ? QStringLiteral("1") : QStringLiteral("0"));

    QString text;
    for (const IniLine& line : lines) {
        text += line.raw + QStringLiteral("\r\n");
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    // The file names the user (and held his password in earlier versions): only its owner may
    // read it.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(text.toUtf8());
    return file.commit();
}
