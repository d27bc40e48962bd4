# The canonical table printer (`tables`, `dump`); a library so that tests can call it directly.
