"""What the script decides without Orca or AT-SPI, kept apart to be tested alone."""


def document_uri(view_name, title):
    """A stand-in for the address of a page that Qt's bridge does not give."""
    return "quorvane:" + (view_name or "view") + "/" + (title or "")


def view_announcement(view_name, title):
    """What is said when the focus lands on a view: its name, then its page's title."""
    return ", ".join(part for part in (view_name, title) if part)


def is_textless_unit(name, child_roles, label_role):
    """Whether an object without text, named `name`, with children of `child_roles`, is read
    as one: named, and its children (if any) only labels (`label_role`)."""
    return bool(name) and all(role == label_role for role in child_roles)


def pair_with_voices(utterances, is_voice, default_voice):
    """The strings of `utterances` (nested lists of strings and voices), each followed by one
    voice: the first voice after it before the next string, else the last one before it,
    else `default_voice`."""
    flat = []

    def flatten(items):
        for item in items:
            if isinstance(item, list):
                flatten(item)
            else:
                flat.append(item)

    flatten(utterances)
    paired = []
    last_voice = default_voice
    for i, item in enumerate(flat):
        if is_voice(item):
            last_voice = item
            continue
        if not isinstance(item, str):
            continue
        voice = None
        for after in flat[i + 1:]:
            if isinstance(after, str):
                break
            if is_voice(after):
                voice = after
                break
        paired.extend([item, voice if voice is not None else last_voice])
    return paired


class MatchTypes:
    """Stands for a Collection interface where the page has none: its match types."""
    MATCH_INVALID, MATCH_ALL, MATCH_ANY, MATCH_NONE, MATCH_EMPTY = 0, 1, 2, 3, 4


def _matches(wanted, have, match_type):
    if match_type == MatchTypes.MATCH_ALL:
        return all(have(w) for w in wanted)
    if match_type == MatchTypes.MATCH_NONE:
        return not any(have(w) for w in wanted)
    if match_type == MatchTypes.MATCH_EMPTY:
        return not wanted
    return not wanted or any(have(w) for w in wanted)


def matches_criteria(criteria, role, has_state, attributes):
    """Whether an object matches a structural navigation's criteria, as a Collection's
    getMatches would find it: by role, states and object attributes."""
    states = list(criteria.states.getStates()) if criteria.states is not None else []
    ok = (_matches(criteria.roles, lambda r: r == role, criteria.matchRoles)
          and _matches(states, has_state, criteria.matchStates)
          and _matches(criteria.objAttrs, lambda a: a in attributes, criteria.matchObjAttrs))
    return ok != bool(criteria.invert)


def walk(root, children):
    """Every descendant of root, in document order (depth first)."""
    stack = list(reversed(children(root)))
    while stack:
        node = stack.pop()
        if node is None:
            continue
        yield node
        stack.extend(reversed(children(node)))


# How long after the focus left an object in a page Qt's bridge's report that the page itself
# has the focus is taken as an echo of it.
ECHO_SECONDS = 0.5


def is_echo(left_at, now):
    """Whether a page's focus at `now` echoes an object of it losing the focus at `left_at`."""
    return 0 <= now - left_at <= ECHO_SECONDS
