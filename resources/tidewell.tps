Press F11 to show or hide the DB Explorer; in the floating window style it is a window of its own beside the main window strip.
Databases marked "Connect automatically" in their registration are connected as soon as Tidewell starts.
Each registered database keeps its own to-do list: open it with View > To-Do List (Ctrl+Shift+T) and note what still needs doing to its tables.
To-do categories are shared by every database: a category typed once in the item dialog is offered in every later one.
Drag a table from the DB Explorer into the SQL Editor to insert its name, or into the query builder to add it to the query.
The SQL Monitor shows every statement Tidewell sends to the server, with passwords masked.
Turn on the metadata log in a database's registration to keep every CREATE, ALTER and DROP statement Tidewell runs for it in a file.
Windows of a database that were open when you disconnected reopen the next time you connect it, as long as "Save desktop" is on in the environment options.
Ctrl+Shift+L opens the localization editor of the active window, so you can translate its texts into your own language file.
Connections through an SSH tunnel check the server's host key against your known hosts; a changed key is refused.
Export a grid's rows to Excel, CSV, HTML, XML, PDF, RTF and more from the export wizard, or as INSERT statements for another server.
The import wizard maps the columns of Excel, Access, DBF, XML and text files onto the fields of a table and commits in batches.
Extract Metadata writes a whole database as an SQL script, tables in the order their foreign keys need.
The visual query builder turns a diagram of tables and links into a SELECT statement, and reads a SELECT back into a diagram.
External tools of your own can be added to the Options > External Tools menu with a hot key each.
Keyboard templates expand a short word into a whole statement as you type in the SQL editors.
Tidewell Direct, in the Help menu, shows the latest news; it can check for news on its own every few days while you are on line.
