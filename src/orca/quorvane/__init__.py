# Orca's application script for Quorvane: Orca loads orca.scripts.apps.quorvane (or
# orca-scripts.quorvane from the user's Orca folder) for the program named "quorvane".
from .script import Script
