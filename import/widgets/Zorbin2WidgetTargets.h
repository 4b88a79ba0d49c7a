#pragma once

class TsohoStringGrid;

// Lets the import components write into the widget destinations: a DB grid (a QTableView over a
// DbTableModel: the data set behind it, its columns in view order named by their header captions),
// a list view (a flat QTreeWidget: column 0 the item's text, column n its sub-item n - 1) and a
// string grid (TsohoStringGrid). Safe to call more than once.
void InstallZorbinWidgetTargets();

// Spreadsheet headers on a string grid: the first column 25 pixels wide, the column letters in the
// first row and the row numbers in the first column (the corner cell stays as it is).
void FillGridHeaders(TsohoStringGrid *Grid);
