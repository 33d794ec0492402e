// Prints the figures of the client dataset and the data grid: loading 20,000 x 40 rows and the
// first paint, a header filter and an incremental search over 100,000 rows, painting one
// screen, and the resident memory of 100,000 x 40 rows shown in the grid. Run offscreen:
//   QT_QPA_PLATFORM=offscreen ./data_bench
#include "client/data/clientdataset.h"
#include "client/data/datagrid.h"
#include "client/data/datasetutils.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// Reads this process's resident memory from the Linux file /proc/self/status. The value follows
// the six-character "VmRSS:" prefix; stol skips the spaces and stops at " kB". Returns -1 when the
// line or the file is missing.
long VmRssKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// 40 columns like the stock list's: 10 integers, 14 floats, 16 texts.
std::vector<ColumnDef> Columns() {
    std::vector<ColumnDef> columns;
    for (int i = 0; i < 10; ++i) {
        columns.push_back({"I" + std::to_string(i), FieldType::Integer, 0});
    }
    for (int i = 0; i < 14; ++i) {
        columns.push_back({"F" + std::to_string(i), FieldType::Float, 0});
    }
    for (int i = 0; i < 16; ++i) {
        columns.push_back({"S" + std::to_string(i), FieldType::String, 60});
    }
    // These four columns get real field names, so the grid's status and picture kinds apply to
    // them, and main can look up MARKA and ADI by name.
    columns[0].name = "DURUM";
    columns[1].name = "RESIM";
    columns[24].name = "MARKA";
    columns[25].name = "ADI";
    return columns;
}

DataPacket MakeRows(int rows) {
    static const char* brands[] = {"BOSCH", "MANN",  "SACHS", "VALEO",     "FEBİ",
                                   "MAHLE", "ÇELİK", "ŞAHİN", "LEMFÖRDER", "GATES"};
    static const char* parts[] = {"YAĞ FİLTRESİ",  "HAVA FİLTRESİ", "BUJİ",  "FREN BALATASI", "DEBRİYAJ SETİ",
                                  "TRİGER KAYIŞI", "AMORTİSÖR",     "ROTİL", "RADYATÖR",      "SU POMPASI"};
    // The fixed seed builds the same rows on every run, so timings compare across runs.
    std::mt19937 random(42);
    DataPacket packet(Columns());
    packet.Reserve(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        size_t row = packet.AppendRow();
        // DURUM takes a value from 0 to 5, and RESIM is 0 or 1.
        packet.SetInt(row, 0, random() % 6);
        packet.SetInt(row, 1, random() % 2);
        for (size_t c = 2; c < 10; ++c) {
            packet.SetInt(row, c, static_cast<std::int64_t>(random() % 100000));
        }
        for (size_t c = 10; c < 24; ++c) {
            // Amounts range from 0.00 to 9,999.99: a whole number below 1,000,000 divided by 100.
            packet.SetDouble(row, c, static_cast<double>(random() % 1000000) / 100.0);
        }
        packet.SetString(row, 24, brands[random() % 10]);
        // The row number at the end keeps every name distinct.
        packet.SetString(row, 25, std::string(parts[random() % 10]) + " " + std::to_string(r));
        for (size_t c = 26; c < 40; ++c) {
            packet.SetString(row, c, "OEM-" + std::to_string(random() % 50000) + "-" + std::to_string(c));
        }
    }
    return packet;
}

// The returned definitions point into `names` through c_str, so `names` must outlive them and must
// not change while they are used.
std::vector<GridColumnDef> GridColumns(const std::vector<ColumnDef>& columns,
                                       std::vector<std::string>& names) {
    names.clear();
    for (const auto& c : columns) {
        names.push_back(c.name);
    }
    std::vector<GridColumnDef> defs;
    for (size_t i = 0; i < columns.size(); ++i) {
        // The kind goes by index. For example, index 5 is a Number, 13 an Amount, 24 (MARKA) plain
        // Text and 25 (ADI) WrappedText.
        CellKind kind = CellKind::Text;
        if (i == 0) {
            kind = CellKind::StockStatus;
        } else if (i == 1) {
            kind = CellKind::PictureIcon;
        } else if (i < 10) {
            kind = CellKind::Number;
        } else if (i < 24) {
            kind = CellKind::Amount;
        } else if (i == 25) {
            kind = CellKind::WrappedText;
        }
        // About 25 columns on screen, the rest hidden as in the stock list.
        ColumnShow show = (i % 8 == 7) ? ColumnShow::Hidden : ColumnShow::Visible;
        // Indexes 7, 15, 23, 31 and 39 are hidden. The wrapped name column gets 3 where the others
        // get 1.
        defs.push_back({nullptr, names[i].c_str(), show, i == 25 ? 3 : 1, kind});
    }
    return defs;
}

} // namespace

int main(int argc, char** argv) {
    // Offscreen is used only when the caller has not chosen a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    std::vector<std::string> names;
    // `names` is declared before `defs` and lives through all of main, which keeps the pointers in
    // `defs` valid.
    std::vector<GridColumnDef> defs = GridColumns(Columns(), names);
    const QSize screen(1600, 900);

    // 1. Load 20,000 x 40 into a dataset and show it: load, format, attach, first paint.
    {
        auto packet = std::make_shared<DataPacket>(MakeRows(20000));
        ClientDataSet ds;
        DataGrid grid;
        // The grid is shown, sized and bound, and painted once while empty, so that first-show
        // work falls outside the timed part.
        grid.SetColumns(defs.data(), defs.size());
        grid.SetRowHeight(40);
        grid.SetHeaderHeight(40);
        grid.resize(screen);
        grid.show();
        grid.ApplyWeightWidths();
        grid.SetDataSet(&ds);
        QImage image(screen, QImage::Format_ARGB32_Premultiplied);
        grid.render(&image);
        auto start = Clock::now();
        // The grid is detached and held for updates while the dataset loads, then reattached.
        // `load` stops after EnableControls; the printed attach time is `attach - load`.
        grid.Detach();
        grid.BeginUpdate();
        ds.DisableControls();
        // The packet is moved in. The second measurement below passes a packet that is still held
        // elsewhere.
        ds.LoadPacket(std::move(packet));
        SayiFormatla(ds);
        ds.EnableControls();
        double load = Ms(start);
        grid.Attach();
        grid.EndUpdate();
        double attach = Ms(start);
        grid.render(&image);
        double total = Ms(start);
        // Setting DATA_BENCH_SHOT to a file path saves the picture of the first paint.
        if (qEnvironmentVariableIsSet("DATA_BENCH_SHOT")) {
            image.save(qEnvironmentVariable("DATA_BENCH_SHOT"));
        }
        std::printf("load 20,000 x 40 rows: dataset %.1f ms, attach %.1f ms, load + first paint %.1f ms "
                    "(target < 150 ms)\n",
                    load, attach - load, total);
        // The same when the packet is still held elsewhere and must be copied.
        DataPacket shared = MakeRows(20000);
        grid.Detach();
        grid.BeginUpdate();
        start = Clock::now();
        ds.LoadPacket(shared);
        SayiFormatla(ds);
        grid.Attach();
        grid.EndUpdate();
        grid.render(&image);
        std::printf("load 20,000 x 40 rows copying the packet + first paint: %.1f ms\n", Ms(start));
    }

    // 2-4. 100,000 x 40 rows shown in the grid.
    long rssBefore = VmRssKb();
    ClientDataSet ds;
    DataGrid grid;
    grid.SetColumns(defs.data(), defs.size());
    grid.SetRowHeight(40);
    grid.SetHeaderHeight(40);
    grid.resize(screen);
    grid.show();
    auto start = Clock::now();
    // `make` covers both building the rows and loading them.
    ds.LoadPacket(MakeRows(100000));
    double make = Ms(start);
    start = Clock::now();
    SayiFormatla(ds);
    grid.SetDataSet(&ds);
    grid.ApplyWeightWidths();
    QImage image(screen, QImage::Format_ARGB32_Premultiplied);
    grid.render(&image);
    std::printf("100,000 x 40 rows: built in %.1f ms; attach + first paint %.1f ms\n", make, Ms(start));
    long rss = VmRssKb();
    std::printf("resident memory with 100,000 x 40 rows in the grid: %.1f MB (before the dataset %.1f MB; "
                "dataset storage %.1f MB; target < 250 MB)\n",
                rss / 1024.0, rssBefore / 1024.0, static_cast<double>(ds.Packet().MemoryBytes()) / 1048576.0);

    int marka = grid.ColumnByField(QStringLiteral("MARKA"));
    // F3 sits at index 13, so it is a visible Amount column.
    int amount = grid.ColumnByField(QStringLiteral("F3"));
    start = Clock::now();
    QStringList values = grid.FilterValues(marka);
    double list = Ms(start);
    start = Clock::now();
    // Only rows whose brand is one of these two values stay shown; ShownRecordCount counts them.
    grid.SetColumnFilter(marka, {QStringLiteral("BOSCH"), QStringLiteral("ÇELİK")});
    double filter = Ms(start);
    int shown = grid.ShownRecordCount();
    start = Clock::now();
    grid.ClearFilters();
    double clear = Ms(start);
    start = Clock::now();
    QStringList amountValues = grid.FilterValues(amount);
    double amountList = Ms(start);
    start = Clock::now();
    // Keeps the first half of the amount column's distinct values. With 1,000 values, for example,
    // `mid(0, 500)` keeps the first 500.
    grid.SetColumnFilter(amount, amountValues.mid(0, amountValues.size() / 2));
    double amountFilter = Ms(start);
    int amountShown = grid.ShownRecordCount();
    // Clearing the filters means the searches and paints below see all 100,000 rows.
    grid.ClearFilters();
    std::printf(
        "header filter over 100,000 rows: value list %.1f ms (%lld values), filter %.1f ms (%d rows), "
        "clear %.1f ms; on an amount column: value list %.1f ms (%lld values), filter %.1f ms (%d rows) "
        "(target < 100 ms each)\n",
        list, static_cast<long long>(values.size()), filter, shown, clear, amountList,
        static_cast<long long>(amountValues.size()), amountFilter, amountShown);

    int adi = grid.ColumnByField(QStringLiteral("ADI"));
    // The searches run on the focused column: ADI for the two text searches, then the amount
    // column.
    grid.SetFocusedRecord(0);
    grid.SetFocusedColumn(adi);
    start = Clock::now();
    bool found = grid.IncrementalSearch(QStringLiteral("YOK BOYLE PARCA")); // a miss reads every row
    double miss = Ms(start);
    start = Clock::now();
    bool hit = grid.IncrementalSearch(QStringLiteral("SU POMPASI 999"));
    double hitMs = Ms(start);
    grid.SetFocusedColumn(amount);
    start = Clock::now();
    grid.IncrementalSearch(QStringLiteral("9.999"));
    double amountSearch = Ms(start);
    std::printf("incremental search over 100,000 rows: text miss %.1f ms (%s), text hit %.1f ms (%s), amount "
                "column %.1f ms (target < 100 ms each)\n",
                miss, found ? "found" : "not found", hitMs, hit ? "found" : "not found", amountSearch);

    // One screen of rows: the viewport painted again, averaged.
    QWidget* viewport = grid.View()->viewport();
    QImage screenImage(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    // Fifty repaints are timed together and the total is divided by 50 to give one frame.
    const int frames = 50;
    start = Clock::now();
    for (int i = 0; i < frames; ++i) {
        viewport->render(&screenImage);
    }
    double paint = Ms(start) / frames;
    // The extra row counts the one that is partly shown. An 860-pixel viewport, for example, gives
    // 860 / 40 + 1 = 22 rows.
    int rowsOnScreen = viewport->height() / grid.RowHeight() + 1;
    std::printf("painting one screen (%d x %d, %d rows x %zu columns): %.2f ms per frame (target < 16 ms)\n",
                viewport->width(), viewport->height(), rowsOnScreen, grid.VisibleColumns().size(), paint);
    start = Clock::now();
    // The time printed covers the scroll and one paint together.
    grid.View()->verticalScrollBar()->setValue(50000);
    viewport->render(&screenImage);
    std::printf("scroll to the middle and paint: %.2f ms\n", Ms(start));
    return 0;
}
