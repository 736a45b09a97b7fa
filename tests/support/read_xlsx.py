#!/usr/bin/python3
# Reads a workbook with openpyxl (a reader independent of the writer) and prints what the tests
# check, one fact a line, tab-separated:
#   sheet   <index> <title>
#   freeze  <title> <top-left cell of the scrolling part, or None>
#   filter  <title> <range, or None>
#   width   <title> <column letter> <width>
#   cell    <title> <coordinate> <openpyxl data type> <python type> <value> <number format>
# Values: text as is (tabs and new lines escaped), numbers by repr, dates ISO.
import sys
import openpyxl


def shown(v):
    if isinstance(v, str):
        return v.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")
    if hasattr(v, "isoformat"):
        return v.isoformat()
    return repr(v)


wb = openpyxl.load_workbook(sys.argv[1])
for i, ws in enumerate(wb.worksheets):
    print("sheet\t%d\t%s" % (i, ws.title))
    print("freeze\t%s\t%s" % (ws.title, ws.freeze_panes))
    print("filter\t%s\t%s" % (ws.title, ws.auto_filter.ref))
    for letter, dim in sorted(ws.column_dimensions.items()):
        if dim.width:
            print("width\t%s\t%s\t%s" % (ws.title, letter, dim.width))
    for row in ws.iter_rows():
        for c in row:
            if c.value is None:
                continue
            print("cell\t%s\t%s\t%s\t%s\t%s\t%s" % (ws.title, c.coordinate, c.data_type, type(c.value).__name__,
                                                  shown(c.value), c.number_format))
