/*
 * Inserts catalogue items with their search text and exact-match keys, and sets their
 * per-warehouse levels, through three statements prepared once per writer. Each statement is bound
 * by reference to fields of Impl, so a call only copies its arguments into those fields and
 * executes. Insert runs the item insert first, because the keys it then writes need the id that
 * insert returns. SetLevel takes a stock id, usually one Insert returned.
 */
#include "server/store/stockwriter.h"

#include "server/store/searchtext.h"

#include <vector>

// The statements hold references to the fields below, so Impl must stay where it was built. It
// sits behind a unique_ptr and cannot be copied, which keeps those references valid.
struct StockWriter::Impl {
    explicit Impl(soci::session& sql) : insertItem(sql), insertKey(sql), setLevel(sql) {
        insertItem.exchange(soci::use(item.code, "code"));
        insertItem.exchange(soci::use(item.barcodeNo, "barcode_no"));
        insertItem.exchange(soci::use(item.name, "name"));
        insertItem.exchange(soci::use(item.otherName, "other_name"));
        insertItem.exchange(soci::use(item.brand, "brand"));
        insertItem.exchange(soci::use(item.model, "model"));
        insertItem.exchange(soci::use(item.finishCode, "finish_code"));
        insertItem.exchange(soci::use(item.producerCode, "producer_code"));
        insertItem.exchange(soci::use(item.oem1, "oem1"));
        insertItem.exchange(soci::use(item.oem2, "oem2"));
        insertItem.exchange(soci::use(item.oem3, "oem3"));
        insertItem.exchange(soci::use(item.oem4, "oem4"));
        insertItem.exchange(soci::use(item.oemNo, "oem_no"));
        insertItem.exchange(soci::use(item.unit, "unit"));
        insertItem.exchange(soci::use(item.mainGroup, "main_group"));
        insertItem.exchange(soci::use(item.specialCode, "special_code"));
        insertItem.exchange(soci::use(item.dpCode, "dp_code"));
        insertItem.exchange(soci::use(item.pCode, "p_code"));
        insertItem.exchange(soci::use(item.taxRate, "tax_rate"));
        insertItem.exchange(soci::use(item.listPrice, "list_price"));
        // The bool is sent as an int that Insert sets to 0 or 1.
        insertItem.exchange(soci::use(isNew, "is_new"));
        insertItem.exchange(soci::use(searchText, "search_text"));
        // Receives the id from the RETURNING clause. Insert must read it after each execute,
        // before the next call overwrites it.
        insertItem.exchange(soci::into(newId));
        insertItem.alloc();
        insertItem.prepare("INSERT INTO stock_items (code, barcode_no, name, other_name, brand, model, "
                           "finish_code, producer_code, "
                           "oem1, oem2, oem3, oem4, oem_no, unit, main_group, special_code, dp_code, p_code, "
                           "tax_rate, list_price, "
                           "is_new, search_text) VALUES (:code, :barcode_no, :name, :other_name, :brand, "
                           ":model, :finish_code, "
                           ":producer_code, :oem1, :oem2, :oem3, :oem4, :oem_no, :unit, :main_group, "
                           ":special_code, :dp_code, "
                           ":p_code, :tax_rate, :list_price, :is_new, :search_text) RETURNING id");
        insertItem.define_and_bind();

        insertKey.exchange(soci::use(key, "key"));
        insertKey.exchange(soci::use(keyStock, "stock"));
        insertKey.alloc();
        // A row that conflicts with one already stored is skipped rather than failing the caller's
        // whole transaction.
        insertKey.prepare(
            "INSERT INTO stock_keys (key_text, stock_id) VALUES (:key, :stock) ON CONFLICT DO NOTHING");
        insertKey.define_and_bind();

        setLevel.exchange(soci::use(levelStock, "stock"));
        setLevel.exchange(soci::use(levelWarehouse, "warehouse"));
        setLevel.exchange(soci::use(levelStatus, "status"));
        setLevel.exchange(soci::use(levelQuantity, "quantity"));
        setLevel.alloc();
        // Keeps one row per stock item and warehouse. A second call for the same pair replaces its
        // status and quantity instead of adding a row.
        setLevel.prepare("INSERT INTO stock_levels (stock_id, warehouse, status, quantity) VALUES (:stock, "
                         ":warehouse, :status, :quantity) ON CONFLICT (stock_id, warehouse) DO UPDATE SET "
                         "status = excluded.status, quantity = excluded.quantity");
        setLevel.define_and_bind();
    }

    StockItemRecord item;
    int isNew = 0;
    std::string searchText;
    long long newId = 0;
    soci::statement insertItem;

    std::string key;
    long long keyStock = 0;
    soci::statement insertKey;

    long long levelStock = 0;
    int levelWarehouse = 1;
    int levelStatus = 0;
    double levelQuantity = 0;
    soci::statement setLevel;
};

StockWriter::StockWriter(soci::session& sql) : impl_(std::make_unique<Impl>(sql)) {}

StockWriter::~StockWriter() = default;

long long StockWriter::Insert(const StockItemRecord& item) {
    Impl& d = *impl_;
    // The whole record is copied into the bound field, because execute reads the values from
    // there.
    d.item = item;
    d.isNew = item.isNew ? 1 : 0;
    std::vector<std::string_view> codes{item.code, item.oem1,  item.oem2,         item.oem3,
                                        item.oem4, item.oemNo, item.producerCode, item.finishCode};
    // The search text covers the name fields and eight codes, including producer and finish codes,
    // which the exact keys leave out.
    d.searchText = StockSearchText({item.name, item.otherName, item.brand, item.model}, codes);
    d.insertItem.execute(true);
    long long id = d.newId;
    // Exact-match keys: the part code and the OEM numbers (not the producer or finish codes,
    // which are found by the text search).
    for (std::string& key : StockKeys({item.code, item.oem1, item.oem2, item.oem3, item.oem4, item.oemNo})) {
        d.key = std::move(key);
        d.keyStock = id;
        d.insertKey.execute(true);
    }
    return id;
}

// Warehouse and status are passed through as given; this method does no range check.
void StockWriter::SetLevel(long long stockId, int warehouse, int status, double quantity) {
    Impl& d = *impl_;
    d.levelStock = stockId;
    d.levelWarehouse = warehouse;
    d.levelStatus = status;
    d.levelQuantity = quantity;
    d.setLevel.execute(true);
}
