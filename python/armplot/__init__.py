"""Trajectory files of the armplot viewer, from Python.

Writer writes a file record by record (each record is in the file when
record() returns, so that ``armplot1 --follow`` shows it at once); read()
reads one with the viewer's own reader into numpy arrays.
"""
from ._armplot import Error, FormatError, Writer, read

__all__ = ["Error", "FormatError", "Writer", "read"]
