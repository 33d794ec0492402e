#pragma once

// A small document model for the server's PDF reports and receipts, and its renderer. A
// document is a heading, a block of caption/value facts, tables and closing notes; tables
// continue over as many pages as they need and repeat their header row on every page. The
// renderer draws with cairo's PDF surface and pango in DejaVu Sans, so Turkish letters are
// real text that a reader can search and copy.

#include <string>
#include <vector>

enum class CellAlign { Left, Right, Center };

struct PdfColumn {
    std::string title;
    double weight = 1; // share of the table width
    CellAlign align = CellAlign::Left;
};

struct PdfTable {
    std::string caption; // bold line above the table; may be empty
    std::vector<PdfColumn> columns;
    std::vector<std::vector<std::string>> rows; // one text per column; long texts are cut with "…"
    std::vector<std::string> footer;            // totals row in bold; empty: none
    std::string emptyText;                      // the single row shown when there are no rows
};

struct PdfFact {
    std::string caption;
    std::string value;
};

struct PdfDocument {
    std::string issuer;   // the firm, top left of every page
    std::string stamp;    // top right of every page (for example the print date)
    std::string title;    // large heading on the first page, and the PDF's title
    std::string subtitle; // second heading line; may be empty
    std::vector<PdfFact> facts;
    std::vector<PdfTable> tables;
    std::vector<std::string> notes; // wrapped paragraphs after the tables
    bool landscape = false;         // A4 across instead of upright
};

// The bytes of the PDF file. Texts that are not valid UTF-8 are repaired, never rejected.
// Throws Error when cairo cannot make the file.
std::string RenderPdf(const PdfDocument& document);
