"""The Orca script's own decisions, without Orca or AT-SPI: src/orca/quorvane/logic.py.
    python3 -m unittest logic_test   (with src/orca/quorvane on PYTHONPATH)
"""
import unittest

import logic  # src/orca/quorvane on the path: the package itself needs a running Orca

LABEL, HEADING, LINK, PARAGRAPH = 30, 200, 88, 73  # role numbers, as AT-SPI's


class StateSet:
    def __init__(self, states):
        self.states = states

    def getStates(self):
        return list(self.states)


class Criteria:
    def __init__(self, roles=(), match_roles=logic.MatchTypes.MATCH_ANY, states=(),
                 match_states=logic.MatchTypes.MATCH_ANY, attrs=(),
                 match_attrs=logic.MatchTypes.MATCH_ANY, invert=False):
        self.roles = list(roles)
        self.matchRoles = match_roles
        self.states = StateSet(states)
        self.matchStates = match_states
        self.objAttrs = list(attrs)
        self.matchObjAttrs = match_attrs
        self.invert = invert


class Voice:
    def __init__(self, name):
        self.name = name

    def __repr__(self):
        return f"Voice({self.name})"


def is_voice(item):
    return isinstance(item, Voice)


class Node:
    def __init__(self, name, *children):
        self.name = name
        self.children = list(children)


class LogicTest(unittest.TestCase):

    def test_announcements(self):
        cases = [
            (("Chat room", "Reading Garden chat"), "Chat room, Reading Garden chat"),
            (("Advertisement", ""), "Advertisement"),
            (("", "Spring sale"), "Spring sale"),
        ]
        for (view, title), said in cases:
            with self.subTest(view=view, title=title):
                self.assertEqual(logic.view_announcement(view, title), said)
        # Pages of two views, or two pages, never share a stand-in address.
        self.assertNotEqual(logic.document_uri("Chat room", "A"),
                            logic.document_uri("Advertisement", "A"))
        self.assertNotEqual(logic.document_uri("Chat room", "A"),
                            logic.document_uri("Chat room", "B"))
        self.assertTrue(logic.document_uri("", ""))

    def test_textless_units(self):
        cases = [
            ("Reading Garden", [LABEL], True),       # a heading's text
            ("Room rules", [LABEL, LABEL], True),    # a link's text in two runs
            ("Send", [], True),                      # a button
            ("", [LABEL], False),                    # a paragraph: its label is the unit
            ("Form", [LABEL, PARAGRAPH], False),     # a container: entered
        ]
        for name, roles, unit in cases:
            with self.subTest(name=name, roles=roles):
                self.assertEqual(logic.is_textless_unit(name, roles, LABEL), unit)

    def test_each_string_gets_a_voice(self):
        default, heading, link = Voice("default"), Voice("heading"), Voice("link")
        cases = [
            # As Orca's speech reads such a list: a voice is that of the string just before
            # it, and the strings before those keep the voice they had.
            (["Reading Garden", "heading", heading], ["Reading Garden", default, "heading",
                                                      heading]),
            ([link, "Room", "rules", heading], ["Room", link, "rules", heading]),
            # Nested, a voice after each: unchanged pairs.
            ([["Room rules", link], ["link", link]], ["Room rules", link, "link", link]),
            # No voice at all: the default one.
            (["Ada: The roses are out."], ["Ada: The roses are out.", default]),
            # A voice before and none after: the one before.
            ([heading, "Messages", "heading"], ["Messages", heading, "heading", heading]),
            ([], []),
        ]
        for utterances, paired in cases:
            with self.subTest(utterances=utterances):
                self.assertEqual(logic.pair_with_voices(utterances, is_voice, default), paired)

    def test_criteria_as_a_collection_would_match(self):
        ANY, ALL, NONE = (logic.MatchTypes.MATCH_ANY, logic.MatchTypes.MATCH_ALL,
                          logic.MatchTypes.MATCH_NONE)
        focusable, visited = 7, 27
        headings = Criteria(roles=[HEADING])
        links = Criteria(roles=[LINK], states=[focusable], match_states=ALL)
        unvisited = Criteria(roles=[LINK], states=[visited], match_states=NONE)
        level_two = Criteria(roles=[HEADING], attrs=["level:2"])
        not_headings = Criteria(roles=[HEADING], invert=True)
        cases = [
            (headings, HEADING, set(), [], True),
            (headings, LINK, set(), [], False),
            (links, LINK, {focusable}, [], True),
            (links, LINK, set(), [], False),
            (unvisited, LINK, {focusable}, [], True),
            (unvisited, LINK, {visited}, [], False),
            # Qt's bridge gives no heading levels: no heading is of level 2.
            (level_two, HEADING, set(), [], False),
            (level_two, HEADING, set(), ["level:2"], True),
            (not_headings, LINK, set(), [], True),
            (Criteria(roles=[HEADING, LINK], match_roles=ANY), LINK, set(), [], True),
        ]
        for criteria, role, states, attrs, match in cases:
            with self.subTest(role=role, states=states, attrs=attrs):
                self.assertEqual(
                    logic.matches_criteria(criteria, role, states.__contains__, attrs), match)

    def test_walk_in_document_order(self):
        page = Node("document", Node("h1", Node("label")), Node("p", Node("a", Node("text"))),
                    None, Node("form"))
        names = [node.name for node in logic.walk(page, lambda n: n.children)]
        self.assertEqual(names, ["h1", "label", "p", "a", "text", "form"])

    def test_echo_of_a_focus_leaving(self):
        self.assertTrue(logic.is_echo(10.0, 10.2))
        self.assertFalse(logic.is_echo(10.0, 11.0))
        self.assertFalse(logic.is_echo(10.0, 9.0))


if __name__ == "__main__":
    unittest.main()
