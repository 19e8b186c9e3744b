// Whether a thought's branch is open: remembered outside a filter, open from the start inside one.
import { useCallback, useEffect, useState } from "react";
import { kBranchesEvent, openBranches, type OpenBranches } from "../../frame/stream/openBranches";

export function useBranchOpen(id: string, filtered: boolean, branches: OpenBranches = openBranches) {
  const [open, setOpenState] = useState(() => filtered || branches.isOpen(id));
  useEffect(() => {
    const reread = () => {
      const remembered = branches.isOpen(id);
      // In a filtered window the branch only opens further.
      setOpenState((now) => (filtered ? now || remembered : remembered));
    };
    window.addEventListener(kBranchesEvent, reread);
    return () => window.removeEventListener(kBranchesEvent, reread);
  }, [id, filtered, branches]);
  const setOpen = useCallback(
    (value: boolean) => {
      setOpenState(value);
      if (!filtered) branches.setOpen(id, value);
    },
    [id, filtered, branches],
  );
  return [open, setOpen] as const;
}
