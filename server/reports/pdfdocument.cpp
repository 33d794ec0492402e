/*
 * Renders a PdfDocument to PDF bytes with cairo's PDF stream surface and pango text layout.
 * RenderPdf calls Pass twice: the first pass builds a Painter that only measures, runs the whole
 * layout through Composer to count the pages and throws its bytes away; the second pass repeats
 * the same layout with drawing on, so each footer can print "Sayfa n / N" with the counted total.
 * Composer keeps one running vertical position, y_, and calls Ensure before each block, which ends
 * the page and starts a new one when the block would cross the bottom limit above the footer.
 * Painter reuses one pango layout and resets its font, width, wrapping and ellipsizing for every
 * text.
 */
#include "server/reports/pdfdocument.h"

#include "common/error.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <glib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <string_view>

namespace {

// A4 in points at 72 points per inch; Pass swaps the two sides for landscape.
constexpr double kA4Short = 595.276; // points
constexpr double kA4Long = 841.89;
// The same margin on every side; content may go down to pageHeight - margin - footer, 841.89 - 36
// - 18 = 787.89 in portrait.
constexpr double kMargin = 36;
constexpr double kHeaderHeight = 26; // running header and its rule
constexpr double kFooterHeight = 18; // page number line
constexpr double kCellPadding = 4;
constexpr double kBodySize = 8.5; // table and fact text, points
constexpr double kCaptionSize = 11;
constexpr double kTitleSize = 16;
constexpr double kSubtitleSize = 11;
constexpr double kHeaderSize = 9.5;
constexpr double kSmallSize = 7.5;
// Width of the bold caption column of the facts; the value gets the rest, 595.276 - 72 - 130 =
// 393.276 points in portrait.
constexpr double kFactCaptionWidth = 130;

// Valid UTF-8 for pango: broken sequences become U+FFFD; in single-line texts control
// characters (line breaks, tabs) become blanks.
std::string CleanText(std::string_view text, bool singleLine) {
    std::string valid;
    // The check comes first so that text that is already valid is copied without a glib
    // allocation.
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        valid.assign(text);
    } else {
        gchar* fixed = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
        valid = fixed;
        g_free(fixed);
    }
    // Only single bytes below 0x20 and 0x7F are touched, and in UTF-8 these never occur inside a
    // multibyte sequence, so no character is cut. In multi-line mode only '\n' survives; tabs and
    // carriage returns become blanks in both modes.
    for (char& c : valid) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 && (singleLine || c != '\n')) {
            c = ' ';
        } else if (u == 0x7F) {
            c = ' ';
        }
    }
    return valid;
}

// cairo's write callback: each chunk of PDF output is appended to the std::string passed as the
// closure, and success is always reported.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// These deleters let unique_ptr release the cairo and glib objects when a Pass returns or throws.
struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct GObjectDeleter {
    void operator()(void* o) const { g_object_unref(o); }
};
struct FontDeleter {
    void operator()(PangoFontDescription* f) const { pango_font_description_free(f); }
};

// Brace initialisation fills the fields in order (size, bold, italic, align, maxLines,
// keepBreaks), so {kHeaderSize, true} means a bold 9.5 point single line.
struct TextStyle {
    double size = kBodySize;
    bool bold = false;
    bool italic = false;
    CellAlign align = CellAlign::Left;
    int maxLines = 1;        // 0: as many as the text needs
    bool keepBreaks = false; // line breaks of the text start new lines; otherwise they are blanks
};

// Text and lines on one cairo context, in points. When `draw` is false it only measures, so
// the same layout code can count the pages before the real pass prints "Sayfa n / N".
class Painter {
public:
    // The resolution of 72 makes pango sizes equal cairo's point units. Hinting is turned off so
    // that glyph metrics are not rounded, and pango copies the font options, which is why they can
    // be destroyed at once.
    Painter(cairo_t* cr, bool draw) : cr_(cr), draw_(draw) {
        context_.reset(pango_cairo_create_context(cr_));
        pango_cairo_context_set_resolution(context_.get(), 72); // font sizes in points
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(context_.get(), options);
        cairo_font_options_destroy(options);
        layout_.reset(pango_layout_new(context_.get()));
        // Only the family is set here; Prepare sets the size, weight and style again for every
        // text.
        font_.reset(pango_font_description_from_string("DejaVu Sans"));
    }

    // Draws (or measures) `text` in a box of `width` starting at (x, y); returns its height.
    double Text(const std::string& text, double x, double y, double width, const TextStyle& style) {
        // Drawing and measuring share Prepare, so both passes get the same heights. pango reports
        // sizes in its own units, and dividing by PANGO_SCALE gives points.
        Prepare(text, width, style);
        int w = 0, h = 0;
        pango_layout_get_size(layout_.get(), &w, &h);
        if (draw_) {
            cairo_set_source_rgb(cr_, 0, 0, 0);
            cairo_move_to(cr_, x, y);
            pango_cairo_show_layout(cr_, layout_.get());
        }
        return static_cast<double>(h) / PANGO_SCALE;
    }

    // Height of `text` in a box of `width`, without drawing.
    double Measure(const std::string& text, double width, const TextStyle& style) {
        Prepare(text, width, style);
        int w = 0, h = 0;
        pango_layout_get_size(layout_.get(), &w, &h);
        return static_cast<double>(h) / PANGO_SCALE;
    }

    // Height of one line in the style.
    double LineHeight(const TextStyle& style) {
        // The sample is laid out at a width of 1000 points, wider than any page, so it never wraps
        // and the result is one line's height.
        TextStyle one = style;
        one.maxLines = 1;
        Prepare("Ağ", 1000, one);
        int w = 0, h = 0;
        pango_layout_get_size(layout_.get(), &w, &h);
        return static_cast<double>(h) / PANGO_SCALE;
    }

    // Fill and Rule do nothing in the measuring pass; neither moves the position, so the layout
    // stays the same in both passes.
    void Fill(double x, double y, double w, double h, double gray) {
        if (!draw_) {
            return;
        }
        cairo_set_source_rgb(cr_, gray, gray, gray);
        cairo_rectangle(cr_, x, y, w, h);
        cairo_fill(cr_);
    }

    void Rule(double x1, double y1, double x2, double y2, double width, double gray) {
        if (!draw_) {
            return;
        }
        cairo_set_source_rgb(cr_, gray, gray, gray);
        cairo_set_line_width(cr_, width);
        cairo_move_to(cr_, x1, y1);
        cairo_line_to(cr_, x2, y2);
        cairo_stroke(cr_);
    }

    void ShowPage() {
        if (draw_) {
            cairo_show_page(cr_);
        }
    }

private:
    void Prepare(const std::string& text, double width, const TextStyle& style) {
        pango_font_description_set_absolute_size(font_.get(), style.size * PANGO_SCALE);
        pango_font_description_set_weight(font_.get(), style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_style(font_.get(),
                                         style.italic ? PANGO_STYLE_OBLIQUE : PANGO_STYLE_NORMAL);
        PangoLayout* layout = layout_.get();
        pango_layout_set_font_description(layout, font_.get());
        // The width is at least 1 point, because a cell narrower than its two paddings (a very
        // small weight) would otherwise give pango zero or a negative width.
        pango_layout_set_width(layout, static_cast<int>(std::max(1.0, width) * PANGO_SCALE));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        // A negative height is a line limit for pango: with maxLines 2 it keeps two lines and ends
        // the second with "…" when text is left over. Otherwise wrapping has no limit and nothing
        // is cut.
        if (style.maxLines > 0) {
            pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
            pango_layout_set_height(layout, -style.maxLines);
        } else {
            pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_NONE);
            pango_layout_set_height(layout, -1);
        }
        pango_layout_set_alignment(layout, style.align == CellAlign::Right    ? PANGO_ALIGN_RIGHT
                                           : style.align == CellAlign::Center ? PANGO_ALIGN_CENTER
                                                                              : PANGO_ALIGN_LEFT);
        // keepBreaks decides whether CleanText keeps '\n', so wrapped notes can keep their own
        // line breaks.
        std::string clean = CleanText(text, !style.keepBreaks);
        pango_layout_set_text(layout, clean.data(), static_cast<int>(clean.size()));
    }

    cairo_t* cr_;
    bool draw_;
    std::unique_ptr<PangoContext, GObjectDeleter> context_;
    std::unique_ptr<PangoLayout, GObjectDeleter> layout_;
    std::unique_ptr<PangoFontDescription, FontDeleter> font_;
};

// Lays the document out page by page; returns the number of pages.
class Composer {
public:
    // A row is one body line with 2.5 points above and below it; Row draws its text at y_ + 2.5 to
    // match.
    Composer(const PdfDocument& doc, Painter& painter, double pageWidth, double pageHeight, int totalPages)
        : doc_(doc), p_(painter), pageWidth_(pageWidth), pageHeight_(pageHeight), totalPages_(totalPages) {
        left_ = kMargin;
        width_ = pageWidth_ - 2 * kMargin;
        bottom_ = pageHeight_ - kMargin - kFooterHeight;
        rowHeight_ = p_.LineHeight({kBodySize}) + 2 * 2.5;
    }

    // The heading and facts appear only on the first page; the tables, then the notes, flow on
    // from there. The result is page_, the number of times BeginPage ran.
    int Run() {
        BeginPage();
        Heading();
        Facts();
        for (const PdfTable& table : doc_.tables) {
            Table(table);
        }
        Notes();
        EndPage();
        return page_;
    }

private:
    // The issuer gets the left 60% of the width less an 8 point gap, and the stamp is
    // right-aligned in the right 40%. The rule sits 18 points below the margin, and content starts
    // at 36 + 26 = 62.
    void BeginPage() {
        ++page_;
        double top = kMargin;
        double stampWidth = width_ * 0.4;
        p_.Text(doc_.issuer, left_, top, width_ - stampWidth - 8, {kHeaderSize, true});
        p_.Text(doc_.stamp, left_ + width_ - stampWidth, top + 1.5, stampWidth,
                {kSmallSize, false, false, CellAlign::Right});
        p_.Rule(left_, top + kHeaderHeight - 8, left_ + width_, top + kHeaderHeight - 8, 0.8, 0.3);
        y_ = top + kHeaderHeight;
    }

    void EndPage() {
        // In the measuring pass totalPages_ is 0, so the max gives "Sayfa n / n". In the drawing
        // pass it gives the first pass's count, and the total is never printed smaller than the
        // page number.
        std::string number =
            "Sayfa " + std::to_string(page_) + " / " + std::to_string(std::max(totalPages_, page_));
        // The footer line sits one small line above the bottom margin, with its rule 4 points
        // higher.
        double y = pageHeight_ - kMargin - p_.LineHeight({kSmallSize});
        p_.Rule(left_, y - 4, left_ + width_, y - 4, 0.4, 0.6);
        p_.Text(doc_.title, left_, y, width_ * 0.7, {kSmallSize});
        p_.Text(number, left_ + width_ * 0.7, y, width_ * 0.3, {kSmallSize, false, false, CellAlign::Right});
        p_.ShowPage();
    }

    // A new page when `height` does not fit below the current position.
    bool Ensure(double height) {
        // Returns true when it broke the page, so a table can repeat its caption and header. A
        // block taller than a whole page still moves to a new page and then runs past bottom_.
        if (y_ + height <= bottom_) {
            return false;
        }
        EndPage();
        BeginPage();
        return true;
    }

    void Heading() {
        y_ += p_.Text(doc_.title, left_, y_, width_, {kTitleSize, true, false, CellAlign::Left, 2});
        if (!doc_.subtitle.empty()) {
            y_ += 2;
            y_ +=
                p_.Text(doc_.subtitle, left_, y_, width_, {kSubtitleSize, false, false, CellAlign::Left, 2});
        }
        y_ += 10;
    }

    void Facts() {
        if (doc_.facts.empty()) {
            return;
        }
        for (const PdfFact& fact : doc_.facts) {
            TextStyle valueStyle{kBodySize + 0.5, false, false, CellAlign::Left, 3};
            // Each value may wrap to three lines, the last one cut with "…", while the caption
            // stays one line within 124 points.
            double valueWidth = width_ - kFactCaptionWidth;
            double h = p_.LineHeight({kBodySize + 0.5});
            // Measured first, so that a fact is never split over two pages.
            Ensure(std::max(h, p_.Measure(fact.value, valueWidth, valueStyle)) + 3);
            p_.Text(fact.caption, left_, y_, kFactCaptionWidth - 6, {kBodySize + 0.5, true});
            double valueHeight = p_.Text(fact.value, left_ + kFactCaptionWidth, y_, valueWidth, valueStyle);
            y_ += std::max(h, valueHeight) + 3;
        }
        y_ += 8;
    }

    // A weight below 0.01, including zero or a negative one, counts as 0.01, so the total is never
    // zero. Weights 2, 1 and 1 on the portrait width of 523.276 give 261.638, 130.819 and 130.819.
    std::vector<double> ColumnWidths(const PdfTable& table) const {
        double total = 0;
        for (const PdfColumn& c : table.columns) {
            total += std::max(0.01, c.weight);
        }
        std::vector<double> widths;
        for (const PdfColumn& c : table.columns) {
            widths.push_back(width_ * std::max(0.01, c.weight) / total);
        }
        return widths;
    }

    // Cells beyond the column count are ignored and missing cells print blank. Every cell is one
    // line, cut with "…". A background of 1 means white, so nothing is filled.
    void Row(const PdfTable& table, const std::vector<double>& widths, const std::vector<std::string>& cells,
             bool bold, double background) {
        if (background < 1) {
            p_.Fill(left_, y_, width_, rowHeight_, background);
        }
        double x = left_;
        for (size_t i = 0; i < table.columns.size(); ++i) {
            const std::string empty;
            const std::string& text = i < cells.size() ? cells[i] : empty;
            TextStyle style{kBodySize, bold, false, table.columns[i].align};
            p_.Text(text, x + kCellPadding, y_ + 2.5, widths[i] - 2 * kCellPadding, style);
            x += widths[i];
        }
        y_ += rowHeight_;
    }

    void HeaderRow(const PdfTable& table, const std::vector<double>& widths) {
        std::vector<std::string> titles;
        for (const PdfColumn& c : table.columns) {
            titles.push_back(c.title);
        }
        p_.Rule(left_, y_, left_ + width_, y_, 0.6, 0.3);
        // The header row is shaded 0.86 gray between two rules, and the second rule is drawn after
        // Row has advanced y_.
        Row(table, widths, titles, true, 0.86);
        p_.Rule(left_, y_, left_ + width_, y_, 0.6, 0.3);
    }

    double CaptionHeight(const PdfTable& table) {
        return table.caption.empty() ? 0 : p_.LineHeight({kCaptionSize, true}) + 4;
    }

    void Caption(const PdfTable& table, bool continued) {
        if (table.caption.empty()) {
            return;
        }
        // On the pages that follow, the repeated caption ends in " (devam)".
        std::string text = continued ? table.caption + " (devam)" : table.caption;
        y_ += p_.Text(text, left_, y_, width_, {kCaptionSize, true}) + 4;
    }

    void Table(const PdfTable& table) {
        // A table with no columns prints nothing, not even its caption or emptyText.
        if (table.columns.empty()) {
            return;
        }
        std::vector<double> widths = ColumnWidths(table);
        y_ += 6;
        // The caption, the header and at least one row start together.
        Ensure(CaptionHeight(table) + 2 * rowHeight_);
        Caption(table, false);
        HeaderRow(table, widths);
        // With no rows, emptyText is printed in italics across the full width as one row-high line
        // under the header.
        if (table.rows.empty()) {
            double x = left_ + kCellPadding;
            p_.Text(table.emptyText, x, y_ + 2.5, width_ - 2 * kCellPadding, {kBodySize, false, true});
            y_ += rowHeight_;
        }
        for (size_t r = 0; r < table.rows.size(); ++r) {
            // Each row checks the space first; after a page break the caption and header row are
            // repeated above it. Rows alternate between white and 0.95 gray, starting with white.
            if (Ensure(rowHeight_)) {
                Caption(table, true);
                HeaderRow(table, widths);
            }
            Row(table, widths, table.rows[r], false, r % 2 == 1 ? 0.95 : 1.0);
        }
        if (!table.footer.empty()) {
            // The footer needs its row plus a little room for its heavier rule. If it moves to a
            // new page, the caption and header come with it so the totals are not shown without
            // column titles.
            if (Ensure(rowHeight_ + 2)) {
                Caption(table, true);
                HeaderRow(table, widths);
            }
            p_.Rule(left_, y_, left_ + width_, y_, 0.8, 0.2);
            Row(table, widths, table.footer, true, 0.92);
        }
        p_.Rule(left_, y_, left_ + width_, y_, 0.6, 0.3);
        y_ += 8;
    }

    void Notes() {
        for (const std::string& note : doc_.notes) {
            // maxLines 0 with keepBreaks lets a note wrap without limit and keeps its own line
            // breaks.
            TextStyle style{kBodySize, false, false, CellAlign::Left, 0, true};
            // Measured first, then drawn where it fits whole (a note longer than a page starts
            // on a page of its own and runs over its bottom margin).
            Ensure(p_.Measure(note, width_, style) + 4);
            y_ += p_.Text(note, left_, y_, width_, style) + 4;
        }
    }

    const PdfDocument& doc_;
    Painter& p_;
    double pageWidth_, pageHeight_;
    int totalPages_;
    double left_ = 0, width_ = 0, bottom_ = 0, rowHeight_ = 0;
    double y_ = 0;
    int page_ = 0;
};

// One pass over a fresh PDF surface; returns the page count and, when `out` is given, the bytes.
int Pass(const PdfDocument& doc, int totalPages, std::string* out) {
    double w = doc.landscape ? kA4Long : kA4Short;
    double h = doc.landscape ? kA4Short : kA4Long;
    std::string sink;
    // In the measuring pass the bytes go to a local string that is discarded when Pass returns.
    std::string* target = out != nullptr ? out : &sink;
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
        cairo_pdf_surface_create_for_stream(AppendBytes, target, w, h));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        throw Error(std::string("Cannot create a PDF: ") +
                    cairo_status_to_string(cairo_surface_status(surface.get())));
    }
    // Metadata is set only when the bytes are kept; the texts are cleaned like any drawn text.
    if (out != nullptr) {
        std::string title = CleanText(doc.title, true);
        std::string author = CleanText(doc.issuer, true);
        cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, title.c_str());
        cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_AUTHOR, author.c_str());
        cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "Zubra Group B2B");
    }
    int pages = 0;
    {
        // The context and Painter end inside this block, before the surface is finished.
        std::unique_ptr<cairo_t, CairoDeleter> cr(cairo_create(surface.get()));
        Painter painter(cr.get(), out != nullptr);
        pages = Composer(doc, painter, w, h, totalPages).Run();
        if (out == nullptr) {
            // The measuring pass printed nothing; give the surface one empty page to finish.
            cairo_show_page(cr.get());
        }
    }
    // Finishing writes the rest of the file through AppendBytes, and errors that happened while
    // drawing show up in the status checked next.
    cairo_surface_finish(surface.get());
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        throw Error(std::string("Cannot write the PDF: ") +
                    cairo_status_to_string(cairo_surface_status(surface.get())));
    }
    return pages;
}

} // namespace

// The whole layout runs twice. For a table filling three pages, the first pass returns 3 and the
// second prints "Sayfa 1 / 3" through "Sayfa 3 / 3".
std::string RenderPdf(const PdfDocument& document) {
    int pages = Pass(document, 0, nullptr);
    std::string bytes;
    Pass(document, pages, &bytes);
    return bytes;
}
