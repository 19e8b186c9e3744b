// The few line icons the notebook panel draws.
import { icon } from "../../frame/shared/icons";

export const DotsIcon = icon("dots", <path d="M5 12h.01M12 12h.01M19 12h.01" strokeWidth={3} />);
export const ChevronIcon = icon("chevron", <path d="m9 6 6 6-6 6" />);
export const PlusSmallIcon = icon("plus-small", <path d="M12 6v12M6 12h12" />);
export const LinkIcon = icon("link", (
  <>
    <path d="M10 13a5 5 0 0 0 7.5.5l3-3a5 5 0 0 0-7-7l-1.7 1.7" />
    <path d="M14 11a5 5 0 0 0-7.5-.5l-3 3a5 5 0 0 0 7 7l1.7-1.7" />
  </>
));
export const UnlinkIcon = icon("unlink", <path d="M18 6 6 18M6 6l12 12" />);
