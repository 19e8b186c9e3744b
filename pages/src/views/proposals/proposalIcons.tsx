// The bell of the rail and the warning sign before a proposal's findings.
import { icon } from "../../frame/shared/icons";

export const BellIcon = icon("bell", <path d="M6 8a6 6 0 0 1 12 0c0 7 3 9 3 9H3s3-2 3-9M10.3 21a1.94 1.94 0 0 0 3.4 0" />);

export const WarningIcon = icon("warning", <path d="m21.73 18-8-14a2 2 0 0 0-3.48 0l-8 14A2 2 0 0 0 4 21h16a2 2 0 0 0 1.73-3M12 9v4M12 17h.01" />);
