#pragma once

class DataGrid;

// The width rule of the order-detail and back-order grids: every visible column gets its
// weight times the unit of the grid's width (DataGrid::ApplyWeightWidths), except that a
// column of numbers or dates is never made narrower than its widest value, so that no amount
// is cut on a smaller screen. What they need more is taken from the text columns while these
// keep a floor; beyond that the grid scrolls sideways. Repaints once.
void AgirliklaYay(DataGrid& grid);

// The one look of the account windows' grids (order detail, order lines, reports, invoice,
// collection): "VS2010", a flat, light look with a clear header band. Set here for all of them.
void HesapIzgarasiGorunumu(DataGrid& grid);

// Widens every visible column whose footer (or a group footer) would not fit its summary.
void AltToplamlariSigdir(DataGrid& grid);

// Fits every visible column to its caption and its widest value, as DataGrid::BestFit does,
// but measures only the values that can be the widest (the largest magnitude of a number
// column, the longest texts of a text column, one date), so that a list of thousands of rows
// fits in a few milliseconds.
void IcerigeSigdir(DataGrid& grid);
