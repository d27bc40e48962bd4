"""Orca's script for Quorvane: browse mode in the chat view and the banner.

Qt WebEngine 6.4 hands its pages to AT-SPI through Qt's own bridge, whose objects carry no
toolkit attribute, so Orca would read them with its Qt script, which knows nothing of web
pages. This script is Orca's Chromium script, made to read what Qt's bridge gives instead.
"""

import time

import pyatspi

from orca import debug
from orca import orca
from orca import orca_state
from orca import speech
from orca import structural_navigation
from orca.acss import ACSS
from orca.scripts import default
from orca.scripts.toolkits.Chromium.script import Script as ChromiumScript
from orca.scripts.toolkits.Chromium.script_utilities import Utilities as ChromiumUtilities
from orca.scripts.toolkits.Chromium.speech_generator import SpeechGenerator as ChromiumSpeechGenerator

from . import logic


def _log(message):
    debug.println(debug.LEVEL_INFO, "QUORVANE: " + message, True)


def _children(obj):
    try:
        return [obj.getChildAtIndex(i) for i in range(obj.childCount)]
    except Exception:
        return []


class Utilities(ChromiumUtilities):

    def __init__(self, script):
        super().__init__(script)
        self._goneDecision = (None, False)

    def documentFrameURI(self, documentFrame=None):
        documentFrame = documentFrame or self.documentFrame()
        uri = super().documentFrameURI(documentFrame)
        if uri or not self.isDocument(documentFrame):
            return uri
        # No Document interface: a name of our own, so that the web script treats it as a page.
        try:
            view = documentFrame.parent
            return logic.document_uri(view.name if view else "", documentFrame.name)
        except Exception:
            return logic.document_uri("", "")

    def _hasText(self, obj):
        try:
            return "Text" in pyatspi.listInterfaces(obj)
        except Exception:
            return False

    def isTextlessUnit(self, obj):
        """A named object without text whose children (if any) are only labels: Qt's bridge
        gives the text of a heading, a link or a button as such labels, and the object's own
        name says it all, so it is read as one."""
        try:
            if self._hasText(obj) or obj.getState().contains(pyatspi.STATE_EDITABLE):
                return False
            roles = [child.getRole() for child in _children(obj) if child is not None]
            return logic.is_textless_unit(obj.name, roles, pyatspi.ROLE_LABEL)
        except Exception:
            return False

    def _treatObjectAsWhole(self, obj, offset=None):
        if self.inDocumentContent(obj) and self.isTextlessUnit(obj):
            return True
        return super()._treatObjectAsWhole(obj, offset)

    def findFirstCaretContext(self, obj, offset):
        # Non-editable web text has no Text interface here: a container without text is
        # entered, down to its first unit, rather than taken as a place of its own.
        if obj is not None and self.inDocumentContent(obj) and not self._hasText(obj) \
           and not self.isTextlessUnit(obj):
            for child in _children(obj):
                if child is None or not self._canHaveCaretContext(child):
                    continue
                found, foundOffset = self.findFirstCaretContext(child, 0)
                if found is not None:
                    return found, foundOffset
        return super().findFirstCaretContext(obj, offset)

    def searchForCaretContext(self, obj):
        # The focused link or button of a page has no Text interface here: it is its own
        # caret context.
        if obj is not None and self.inDocumentContent(obj) and not self._hasText(obj) \
           and not self.isDocument(obj):
            return self.findFirstCaretContext(obj, 0)
        return super().searchForCaretContext(obj)

    def setCaretContext(self, obj=None, offset=-1, documentFrame=None):
        super().setCaretContext(obj, offset, documentFrame)
        document = documentFrame or self.getDocumentForObject(obj)
        view = self.viewOfDocument(document)
        if view is not None:
            self._script.currentView = view

    def viewOfDocument(self, document):
        """The view (a named filler) whose page document is, or None."""
        try:
            parent = document.parent if document is not None else None
            if parent is not None and parent.getRole() == pyatspi.ROLE_FILLER and parent.name:
                return parent
        except Exception:
            pass
        return None

    def isOrphan(self, obj):
        """Whether obj hangs in no window of the program any more: what is left of a page
        that has gone, which Qt's bridge may still answer for."""
        try:
            for _ in range(100):
                if obj.getRole() == pyatspi.ROLE_APPLICATION:
                    return False
                obj = obj.parent
                if obj is None:
                    return True
        except Exception:
            return True
        return False

    def hasGone(self, obj):
        # Once per key press at most: it asks the program for every ancestor.
        event = orca_state.lastInputEvent
        key = (id(event), hash(obj))
        if self._goneDecision[0] != key:
            self._goneDecision = (key, self.isZombie(obj) or self.isOrphan(obj))
        return self._goneDecision[1]

    def repairContext(self):
        """When the page that the locus of focus was in has gone (the banner's ad rotated, or
        any page loaded anew: Qt sends nothing for it), the locus moves to the start of the
        page the view shows now, so that browse mode goes on there. Whether it moved."""
        obj = orca_state.locusOfFocus
        view = self._script.currentView
        if obj is None or view is None or not self.hasGone(obj) or self.isZombie(view):
            return False
        document = self.viewDocument(view)
        if document is None:
            return False
        new, offset = self.findFirstCaretContext(document, 0)
        if new is None:
            new, offset = document, 0
        _log("%s has gone: on in %s at %s" % (obj, document, new))
        # A field that has gone takes its focus mode with it.
        self._script._inFocusMode = False
        self.setCaretContext(new, offset, document)
        orca.setLocusOfFocus(None, new, notifyScript=False)
        return True

    def inDocumentContent(self, obj=None):
        if obj is None and self.repairContext():
            obj = orca_state.locusOfFocus
        return super().inDocumentContent(obj)

    def viewDocument(self, view):
        """The page a view (the banner, the chat view) shows, or None."""
        for child in _children(view):
            if child is not None and self.isDocument(child):
                return child
        return None

    def viewOfFocusProxy(self, obj):
        """The view whose page obj stands for when Qt gives the focus to the view itself: an
        unnamed filler that is no child of the named view it belongs to."""
        try:
            if obj.getRole() != pyatspi.ROLE_FILLER or obj.name or obj.getIndexInParent() != -1:
                return None
            view = obj.parent
            if view is None or view.getRole() != pyatspi.ROLE_FILLER or not view.name:
                return None
        except Exception:
            return None
        return view if self.viewDocument(view) is not None else None

    def viewOfFocusedObject(self, obj):
        """The view, when the focus landing on obj is the focus landing on a view: on its
        stand-in filler, or on its page's document itself."""
        view = self.viewOfFocusProxy(obj)
        if view is not None:
            return view
        try:
            if self.isDocument(obj) and obj.parent is not None \
               and obj.parent.getRole() == pyatspi.ROLE_FILLER and obj.parent.name:
                return obj.parent
        except Exception:
            pass
        return None


class SpeechGenerator(ChromiumSpeechGenerator):

    def generateContents(self, contents, **args):
        utterances = super().generateContents(contents, **args)
        # Say All speaks only the strings that come with a voice each; the generators give
        # one voice for several strings at times, and the line would be dropped.
        if getattr(self._script, "_inSayAll", False):
            default_voice = self.voice(string="")
            default_voice = default_voice[0] if default_voice else ACSS({})
            return logic.pair_with_voices(utterances, lambda u: isinstance(u, ACSS),
                                          default_voice)
        return utterances


class StructuralNavigation(structural_navigation.StructuralNavigation):
    """Finds headings, links and fields by walking the page: Qt's bridge has no Collection
    interface."""

    def _getAll(self, structuralNavigationObject, arg=None):
        document = self._script.utilities.documentFrame()
        try:
            document.queryCollection()
        except NotImplementedError:
            pass
        except Exception:
            return [], None
        else:
            return super()._getAll(structuralNavigationObject, arg)
        if not structuralNavigationObject.criteria:
            return [], None
        criteria = structuralNavigationObject.criteria(logic.MatchTypes, arg)
        matches = []
        for obj in logic.walk(document, _children):
            try:
                role = obj.getRole()
                state = obj.getState()
                attrs = obj.getAttributes()
            except Exception:
                continue
            if logic.matches_criteria(criteria, role, state.contains, attrs):
                matches.append(obj)
        return matches, criteria


class Script(ChromiumScript):

    def __init__(self, app):
        super().__init__(app)
        # The view whose page the caret was last in.
        self.currentView = None
        # When the focus last left an object in a page, and which page.
        self._leftPageObjectAt = (0.0, None)

    def getUtilities(self):
        return Utilities(self)

    def getSpeechGenerator(self):
        return SpeechGenerator(self)

    def getStructuralNavigation(self):
        types = self.getEnabledStructuralNavigationTypes()
        return StructuralNavigation(self, types, True)

    def consumesKeyboardEvent(self, keyboardEvent):
        # Before the key is looked up: a locus left in a page that has gone moves to the page
        # the view shows now (and out of the focus mode of a field that has gone).
        self.utilities.repairContext()
        return super().consumesKeyboardEvent(keyboardEvent)

    def textLines(self, obj, offset=None):
        # Outside a page (the agreement text) the default script reads; the web script's own
        # does not hand on what it gives.
        if not self.utilities.inDocumentContent():
            yield from default.Script.textLines(self, obj, offset)
            return
        yield from super().textLines(obj, offset)

    def _enterView(self, event, view):
        document = self.utilities.viewDocument(view)
        _log("focus on %s: into its page %s" % (view, document))
        self.speakMessage(logic.view_announcement(view.name, document.name))
        obj, offset = self.utilities.getCaretContext(document)
        if not obj or self.utilities.isZombie(obj) \
           or self.utilities.getDocumentForObject(obj) != document:
            obj, offset = self.utilities.findFirstCaretContext(document, 0)
        self._inFocusMode = False
        orca.setLocusOfFocus(event, obj or document, False)
        self.utilities.setCaretContext(obj or document, offset, document)

    def onFocusedChanged(self, event):
        try:
            self._onFocusedChanged(event)
        except Exception:
            debug.printException(debug.LEVEL_INFO)
            raise

    def _onFocusedChanged(self, event):
        now = time.monotonic()
        source = event.source
        if not event.detail1:
            if self.utilities.inDocumentContent(source) and not self.utilities.isDocument(source):
                self._leftPageObjectAt = (now, self.utilities.getDocumentForObject(source))
            super().onFocusedChanged(event)
            return
        if self.utilities.isDocument(source):
            left_at, left_document = self._leftPageObjectAt
            if left_document == source and logic.is_echo(left_at, now):
                # Qt's bridge says the page itself has the focus right after a link in it
                # lost it; the link has it still.
                _log("focus on %s: Qt's echo of the focus leaving a link" % source)
                return
        elif self.utilities.inDocumentContent(source) \
                and not source.getState().contains(pyatspi.STATE_EDITABLE) \
                and not (self._lastCommandWasCaretNav or self._lastCommandWasStructNav):
            # A link or button of a page that Tab reached: its own caret context, and said
            # (the web script finds it the locus already and would say nothing).
            self.utilities.setCaretContext(source, 0)
            orca.setLocusOfFocus(event, source)
            return
        view = self.utilities.viewOfFocusedObject(source)
        if view is not None:
            self._enterView(event, view)
            return
        super().onFocusedChanged(event)
