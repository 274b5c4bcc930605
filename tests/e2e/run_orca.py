"""Runs Orca with its debug file written line by line, so that a test can
follow what Orca would say while it runs (Orca leaves the file to Python's
block buffering, which holds the last lines back until it exits).

Usage: run_orca.py DEBUG_FILE ORCA_ARGUMENTS...
"""
import builtins
import runpy
import sys

debug_file = sys.argv[1]
opened = builtins.open


def line_buffered_debug_file(file, mode="r", *args, **kwargs):
    if file == debug_file and "w" in mode and not args and "buffering" not in kwargs:
        kwargs["buffering"] = 1
    return opened(file, mode, *args, **kwargs)


builtins.open = line_buffered_debug_file
sys.argv = ["orca", "--debug-file=" + debug_file] + sys.argv[2:]
runpy.run_path("/usr/bin/orca", run_name="__main__")
