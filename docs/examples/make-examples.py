#!/usr/bin/python3
"""Writes the example exchange files of docs/exchange.md: one small invented distributor (three
representatives, a dozen dealers, three hundred parts, orders with back-orders, invoices,
collections and a statement that balances). Deterministic: running it again gives the same files.
The pictures are small grey JPEG files written here byte by byte."""
import csv
import io
import os
import random
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
rng = random.Random(7)


def write(kind, header, rows):
    with open(os.path.join(HERE, kind + ".csv"), "w", encoding="utf-8", newline="") as f:
        w = csv.writer(f, delimiter=";", lineterminator="\n")
        w.writerow(header)
        w.writerows(rows)


def tr(amount):
    """An amount as Turkish spreadsheets write it: 1.234,56."""
    whole, frac = f"{amount:.2f}".split(".")
    sign = "-" if whole.startswith("-") else ""
    whole = whole.lstrip("-")
    groups = []
    while len(whole) > 3:
        groups.insert(0, whole[-3:])
        whole = whole[:-3]
    groups.insert(0, whole)
    return sign + ".".join(groups) + "," + frac


def r2(x):
    return round(x + 1e-9, 2)


reps = [("T01", "AHMET YILMAZ", "0212 555 10 01", "ahmet.yilmaz@zubra.example"),
        ("T02", "ELİF ŞAHİN", "0312 555 10 02", "elif.sahin@zubra.example"),
        ("T03", "MURAT ÖZTÜRK", "0232 555 10 03", "murat.ozturk@zubra.example")]
write("reps", ["code", "name", "phone", "mail", "changed_at"],
      [r + ("01.03.2026 08:00",) for r in reps])

cities = [("İSTANBUL", "KADIKÖY"), ("İSTANBUL", "BAĞCILAR"), ("ANKARA", "OSTİM"), ("ANKARA", "SİTELER"),
          ("İZMİR", "BORNOVA"), ("BURSA", "NİLÜFER"), ("KONYA", "KARATAY"), ("ADANA", "SEYHAN"),
          ("KAYSERİ", "MELİKGAZİ"), ("ESKİŞEHİR", "TEPEBAŞI"), ("SAMSUN", "İLKADIM"), ("TRABZON", "ORTAHİSAR")]
names = ["ÖZGÜR OTO YEDEK PARÇA", "ÇAĞDAŞ OTOMOTİV", "GÜVEN OTO SANAYİ", "ŞİMŞEK YEDEK PARÇA", "DOĞAN OTO",
         "KARDEŞLER OTOMOTİV", "YILDIZ OTO YEDEK", "ÜNAL OTOMOTİV", "ERCİYES OTO PARÇA", "ANADOLU OTO",
         "KARADENİZ YEDEK PARÇA", "BOĞAZ OTOMOTİV"]
accounts = []
for i, (name, (city, district)) in enumerate(zip(names, cities), start=1):
    code = f"120.01.{i:03d}"
    rep = reps[(i - 1) % 3][0]
    accounts.append((code, name, rep))
write("accounts",
      ["code", "name", "contact", "address1", "district", "city", "country", "phone1", "email", "tax_office",
       "tax_no", "main_group", "discount_rate", "payment_term_days", "rep_code", "changed_at"],
      [(code, name, f"Yetkili {i}", f"Sanayi Sitesi {i}. Blok No:{i * 3}", cities[i - 1][1], cities[i - 1][0],
        "TÜRKİYE", f"0{200 + i} 444 00 {i:02d}", f"bayi{i:03d}@example.com.tr", f"{cities[i - 1][0]} VD",
        f"{1000000000 + i * 7919}", "BAYİ", tr([0, 2, 3, 5][i % 4]), [30, 45, 60][i % 3], rep,
        "01.03.2026 08:00")
       for i, (code, name, rep) in enumerate(accounts, start=1)])
# Each representative also covers the next representative's first dealer.
write("rep-accounts", ["rep_code", "account_code"],
      [(reps[k][0], accounts[((k + 1) % 3)][0]) for k in range(3)])
users = [(f"bayi{i:03d}", 3, code, "", f"bayi{i:03d}@example.com.tr", f"EXAMPLE-PC-{i:03d}")
         for i, (code, _, _) in enumerate(accounts, start=1)]
users += [(f"temsilci{k + 1}", 1, "", reps[k][0], reps[k][3], "") for k in range(3)]
write("users", ["user", "type", "account_code", "rep_code", "mail", "computer"], users)
write("cargo", ["type", "company", "notice", "sort_order"],
      [("ANLAŞMALI KARGO", "ARAS KARGO", "Saat 16:00'ya kadar verilen siparişler aynı gün çıkar", 1),
       ("ANLAŞMALI KARGO", "YURTİÇİ KARGO", "", 2),
       ("ANLAŞMALI KARGO", "MNG KARGO", "", 3),
       ("ALICI ÖDEMELİ", "SÜRAT KARGO", "Kargo ücreti alıcıya aittir", 4),
       ("KENDİ ARACIMIZ", "DAĞITIM ARACI", "İstanbul içi Salı ve Cuma", 5)])
write("delivery", ["name", "sort_order"], [("KARGO İLE", 1), ("GEL AL", 2), ("SERVİS İLE", 3)])

kinds = [("FREN BALATASI ÖN", "FREN"), ("FREN BALATASI ARKA", "FREN"), ("FREN DİSKİ ÖN", "FREN"),
         ("YAĞ FİLTRESİ", "FİLTRE"), ("HAVA FİLTRESİ", "FİLTRE"), ("POLEN FİLTRESİ", "FİLTRE"),
         ("YAKIT FİLTRESİ", "FİLTRE"), ("DEBRİYAJ SETİ", "ŞANZIMAN"), ("ŞANZIMAN YAĞ KEÇESİ", "ŞANZIMAN"),
         ("AMORTİSÖR ÖN", "SÜSPANSİYON"), ("ROTİL", "SÜSPANSİYON"), ("SALINCAK ÖN SOL", "SÜSPANSİYON"),
         ("TRİGER SETİ", "MOTOR"), ("SU POMPASI", "MOTOR"), ("BUJİ", "ATEŞLEME"), ("ATEŞLEME BOBİNİ", "ATEŞLEME")]
brands = ["BOSCH", "VALEO", "MANN", "SACHS", "FEBI", "LEMFÖRDER", "NGK", "GATES"]
models = ["FIAT DOBLO 1.3", "RENAULT CLIO IV", "FORD TRANSIT", "VW PASSAT B7", "TOYOTA COROLLA",
          "HYUNDAI ACCENT", "OPEL ASTRA J", "DACIA DUSTER"]
parts = []
for n in range(300):
    kind, group = kinds[n % len(kinds)]
    brand = brands[(n * 3) % len(brands)]
    model = models[(n * 5 + n // 16) % len(models)]
    code = f"ZB-{10001 + n}"
    price = r2(rng.uniform(40, 2400))
    q1 = rng.choice([0, 0, 3, 8, 15, 40, 120])
    q2 = rng.choice([0, 2, 5, 10])
    campaign = r2(price * 0.85) if n % 23 == 0 else ""
    parts.append((code, f"{kind} {model}", brand, model, f"{brand[:3]}{400000 + n * 37}",
                  f"{7700 + n} {n % 97:02d}{n % 89:02d}", "ADET", group, 20, price, q1, q2, campaign))
write("parts",
      ["code", "name", "brand", "model", "producer_code", "oem_no", "unit", "main_group", "tax_rate",
       "list_price", "quantity1", "quantity2", "campaign_price", "campaign_start", "campaign_end"],
      [(c, nm, b, m, pc, oem, u, g, t, tr(p), q1, q2, tr(cp) if cp != "" else "",
        "01.03.2026" if cp != "" else "", "31.03.2026" if cp != "" else "")
       for (c, nm, b, m, pc, oem, u, g, t, p, q1, q2, cp) in parts])
write("discounts", ["account_code", "brand", "main_group", "rate1", "rate2"],
      [(code, brands[i % len(brands)], "", tr(5 + i % 3 * 2.5), "") for i, (code, _, _) in enumerate(accounts)]
      + [(accounts[0][0], "", "FREN", "10", "2")])
write("incoming", ["document_no", "part_code", "quantity", "supplier", "ordered_on", "expected_on"],
      [(f"SA-2026-{k // 4 + 1:03d}", parts[k * 11][0], 10 + k * 5, ["BOSCH TÜRKİYE", "VALEO DAĞITIM"][k % 2],
        "02.03.2026", f"{10 + k % 15}.03.2026") for k in range(20)])

# Orders the ERP took (telephone orders), some partly delivered: the back-orders.
orders, updates, inv_rows, line_rows = [], [], [], []
invoice_totals = {code: 0.0 for code, _, _ in accounts}
order_no = 0
invoice_no = 0
for day in range(2, 12):
    for k in range(3):
        order_no += 1
        acc = accounts[(day * 3 + k) % len(accounts)][0]
        number = f"ERP-2026-{order_no:04d}"
        at = f"{day:02d}.03.2026 {9 + k}:{(order_no * 7) % 60:02d}"
        lines = []
        for ln in range(1, 2 + (order_no % 4)):
            part = parts[(order_no * 13 + ln * 29) % len(parts)]
            qty = 1 + (order_no + ln) % 6
            rate = [0, 5, 10][(order_no + ln) % 3]
            lines.append((ln, part, qty, rate))
        delivered_all = order_no % 3 != 0
        for ln, part, qty, rate in lines:
            orders.append((number, acc, at, 3, "KARGO İLE", "ANLAŞMALI KARGO", "ARAS KARGO",
                           "Telefonla alındı", ln, part[0], qty, tr(part[9]), rate, 20))
        # The ERP ships: whole orders, or all but one piece of the first line (a back-order).
        updates.append((number, 7 if delivered_all else 5, "Sevk edildi" if delivered_all else "Eksik sevk",
                        "", "", "", ""))
        shipped = []
        for ln, part, qty, rate in lines:
            d = qty if delivered_all or ln > 1 or qty == 1 else qty - 1
            # A line the dealer no longer wants: cancelled, nothing remains of it.
            cancelled = 1 if number == "ERP-2026-0003" and qty - d > 0 else ""
            updates.append((number, "", "", ln, d, qty - d, cancelled))
            shipped.append((ln, part, d, rate))
        invoice_no += 1
        doc = f"ZBF2026{invoice_no:06d}"
        total = discount = base = tax = 0.0
        for ln, part, d, rate in shipped:
            price = part[9]
            amount = r2(d * price)
            net_unit = r2(price * (1 - rate / 100))
            net = r2(d * net_unit)
            t = r2(net * 0.20)
            total += amount
            discount += amount - net
            base += net
            tax += t
            line_rows.append((doc, ln, part[0], d, tr(price), rate, 20, tr(amount), tr(r2(amount - net)),
                              tr(net_unit), tr(net), tr(t)))
        gross = r2(base + tax)
        invoice_totals[acc] += gross
        inv_rows.append((doc, acc, "Satış Faturası", f"{day + 1:02d}.03.2026 17:00", 30,
                         [a[2] for a in accounts if a[0] == acc][0], number, tr(r2(total)), tr(r2(discount)),
                         tr(r2(base)), tr(r2(tax)), tr(gross), doc))
write("orders",
      ["order_no", "account_code", "ordered_at", "status", "delivery", "cargo_type", "cargo_company", "message",
       "line_no", "part_code", "quantity", "unit_price", "rate1", "tax_rate"], orders)
write("orders-update",
      ["order_no", "status", "distributor_note", "line_no", "delivered", "remaining", "cancelled"], updates)
write("invoices",
      ["document_no", "account_code", "kind", "issued_at", "due_days", "rep_code", "order_no", "total",
       "discount_total", "base", "tax", "total_with_tax", "waybill_no"], inv_rows)
write("invoice-lines",
      ["document_no", "line_no", "part_code", "quantity", "unit_price", "rate1", "tax_rate", "amount",
       "discount_amount", "net_unit_price", "net_amount", "tax_amount"], line_rows)

# Counter sales the ERP booked as plain stock movements (one row per line; the road works out the
# figures): whole prices, so that the tax-inclusive totals are exact.
movements, movement_totals = [], {}
for i in range(4):
    code = accounts[i][0]
    doc = f"ZBM2026{i + 1:06d}"
    for ln in (1, 2):
        part = parts[(i * 37 + ln * 11) % len(parts)]
        price = float(int(part[9]))
        qty = ln + i % 2
        movements.append((code, "Perakende Satış", doc, "13.03.2026 15:30", ln, part[0], qty, tr(price), 20))
        movement_totals.setdefault((code, doc), 0.0)
        movement_totals[(code, doc)] += r2(price * 1.2) * qty
write("stock-movements",
      ["account_code", "kind", "document_no", "date", "line_no", "part_code", "quantity", "unit_price", "tax_rate"],
      movements)

# Every dealer had an opening balance and paid part of it and of the month's invoices.
collections, statement = [], []
for i, (code, _, _) in enumerate(accounts, start=1):
    opening = r2(1000 + i * 250)
    statement.append((code, "Devir", f"DV-{i:03d}", "01.03.2026", "", tr(opening), "", "TL", "Açılış bakiyesi"))
    paid = r2(opening * 0.6 + invoice_totals[code] * 0.5)
    doc = f"TH-2026-{i:04d}"
    collections.append((doc, code, "Nakit Tahsilat", "12.03.2026 11:00", "", tr(paid), "Nakit", "Kasa tahsilatı"))
    for row in inv_rows:
        if row[1] == code:
            statement.append((code, "Satış Faturası", row[0], row[3].split()[0], "", row[11], "", "TL", ""))
    statement.append((code, "Nakit Tahsilat", doc, "12.03.2026", "", "", tr(paid), "TL", "Kasa tahsilatı"))
    for (mcode, mdoc), total in movement_totals.items():
        if mcode == code:
            statement.append((code, "Perakende Satış", mdoc, "13.03.2026", "", tr(r2(total)), "", "TL", ""))
write("collections",
      ["document_no", "account_code", "kind", "collected_at", "due_on", "amount", "instrument", "description"],
      collections)
write("statement",
      ["account_code", "kind", "document_no", "date", "due_date", "debit", "credit", "currency", "note"],
      sorted(statement, key=lambda r: (r[0], r[3][6:] + r[3][3:5] + r[3][:2])))



def jpeg(width_blocks, height_blocks, shade):
    """A small grey baseline JPEG drawn in 8x8 blocks, each of one shade (shade(bx, by) -> 0..255):
    the quantisation table is all ones, each block only its DC value, so the standard DC table and
    an AC table that holds just the end-of-block code are enough."""
    out = bytearray(b"\xff\xd8")
    out += b"\xff\xe0" + (16).to_bytes(2, "big") + b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00"
    out += b"\xff\xdb" + (67).to_bytes(2, "big") + b"\x00" + bytes([1] * 64)
    w, h = width_blocks * 8, height_blocks * 8
    out += b"\xff\xc0" + (11).to_bytes(2, "big") + b"\x08" + h.to_bytes(2, "big") + w.to_bytes(2, "big")
    out += b"\x01\x01\x11\x00"
    dc_bits = [0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0]
    dc_vals = list(range(12))
    out += b"\xff\xc4" + (3 + 16 + 12).to_bytes(2, "big") + b"\x00" + bytes(dc_bits) + bytes(dc_vals)
    out += b"\xff\xc4" + (3 + 16 + 1).to_bytes(2, "big") + b"\x10" + bytes([1] + [0] * 15) + b"\x00"
    out += b"\xff\xda" + (8).to_bytes(2, "big") + b"\x01\x01\x00\x00\x3f\x00"
    # The standard luminance DC codes by category.
    codes, code, k = {}, 0, 0
    for length, count in enumerate(dc_bits, start=1):
        for _ in range(count):
            codes[dc_vals[k]] = format(code, f"0{length}b")
            code += 1
            k += 1
        code <<= 1
    bits, previous = "", 0
    for by in range(height_blocks):
        for bx in range(width_blocks):
            dc = 8 * (shade(bx, by) - 128)
            diff, previous = dc - previous, dc
            size = abs(diff).bit_length()
            bits += codes[size]
            if size:
                bits += format(diff if diff > 0 else diff + (1 << size) - 1, f"0{size}b")
            bits += "0"  # end of block
    bits += "1" * (-len(bits) % 8)
    for i in range(0, len(bits), 8):
        byte = int(bits[i:i + 8], 2)
        out.append(byte)
        if byte == 0xFF:
            out.append(0)
    return bytes(out + b"\xff\xd9")


with zipfile.ZipFile(os.path.join(HERE, "pictures.zip"), "w") as z:
    for n in range(0, 300, 30):
        z.writestr(zipfile.ZipInfo(parts[n][0] + ".jpg", date_time=(2026, 3, 1, 0, 0, 0)),
                   jpeg(20, 15, lambda bx, by, n=n: 60 + (bx * 7 + by * 5 + n) % 180 if 4 < bx < 16 and 3 < by < 12
                        else 235))
