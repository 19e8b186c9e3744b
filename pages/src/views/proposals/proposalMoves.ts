// The moves a proposal panel offers for one section, in the form `proposal_move` takes.

/** "At the end" among the new parent's children: the largest integer a page number holds exactly. */
export const kAtTheEnd = Number.MAX_SAFE_INTEGER;

export interface MoveTarget {
  parent: string | null;
  index: number;
}

export interface SectionMoves {
  up?: MoveTarget;
  down?: MoveTarget;
  indent?: MoveTarget;
  outdent?: MoveTarget;
}

export interface ArrangedSection {
  id: string;
  parent_id: string | null;
}

/** Sections listed in display order; the nesting limit and every other rule are the command's. */
export function proposalMoves(sections: readonly ArrangedSection[], sectionId: string): SectionMoves {
  const listed = new Set(sections.map((s) => s.id));
  const parentOf = (s: ArrangedSection) => (s.parent_id !== null && listed.has(s.parent_id) ? s.parent_id : null);
  const section = sections.find((s) => s.id === sectionId);
  if (!section) return {};
  const siblingsUnder = (parent: string | null) => sections.filter((s) => parentOf(s) === parent);
  const parent = parentOf(section);
  const siblings = siblingsUnder(parent);
  const k = siblings.findIndex((s) => s.id === sectionId);
  const moves: SectionMoves = {};
  if (k > 0) {
    moves.up = { parent, index: k - 1 };
    moves.indent = { parent: siblings[k - 1].id, index: kAtTheEnd };
  }
  if (k < siblings.length - 1) moves.down = { parent, index: k + 1 };
  if (parent !== null) {
    const parentSection = sections.find((s) => s.id === parent)!;
    const grandparent = parentOf(parentSection);
    const place = siblingsUnder(grandparent).findIndex((s) => s.id === parent);
    moves.outdent = { parent: grandparent, index: place + 1 };
  }
  return moves;
}

export type SectionMove = keyof SectionMoves;

/** The moves as a section card offers them: which are possible, and doing one. */
export function cardArrangement(moves: SectionMoves, run: (target: MoveTarget) => void) {
  return {
    possible: { up: !!moves.up, down: !!moves.down, indent: !!moves.indent, outdent: !!moves.outdent },
    move(move: SectionMove) {
      const target = moves[move];
      if (target) run(target);
    },
  };
}
