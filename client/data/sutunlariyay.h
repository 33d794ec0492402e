#pragma once

class DataGrid;
class QWidget;

// The width rule of the basket, new-products and campaign grids: on a screen at least 1153
// pixels wide every visible column gets weight x unit of the grid width less 30; on a
// narrower screen every column is fitted to its content. The screen decides, not the window.
void SutunlariYay(DataGrid& grid, int ekranGenisligi);
// As above with the width of the screen that shows the grid.
void SutunlariYay(DataGrid& grid);
int EkranGenisligi(const QWidget& widget);
