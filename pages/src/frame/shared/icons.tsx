// The page's line icons, drawn at `size` in the current text colour.
import type { ReactNode, SVGProps } from "react";

export interface IconProps extends Omit<SVGProps<SVGSVGElement>, "children"> {
  size?: number;
}

export type LineIcon = ((props: IconProps) => ReactNode) & { displayName?: string };

/** A line icon from its paths; the stroke width may be set per use. */
export function icon(name: string, paths: ReactNode, viewBox = "0 0 24 24"): LineIcon {
  function Icon({ size = 16, strokeWidth = 2, ...rest }: IconProps) {
    return (
      <svg
        width={size}
        height={size}
        viewBox={viewBox}
        fill="none"
        stroke="currentColor"
        strokeWidth={strokeWidth}
        strokeLinecap="round"
        strokeLinejoin="round"
        aria-hidden="true"
        data-icon={name}
        {...rest}
      >
        {paths}
      </svg>
    );
  }
  Icon.displayName = name;
  return Icon;
}

export const CircleQuestionIcon = icon("circle-question", (
  <>
    <circle cx="12" cy="12" r="10" />
    <path d="M9.1 9a3 3 0 0 1 5.8 1c0 2-3 3-3 3" />
    <path d="M12 17h.01" />
  </>
));

export const SquareCheckIcon = icon("square-check", (
  <>
    <rect x="3" y="3" width="18" height="18" rx="2" />
    <path d="m9 12 2 2 4-4" />
  </>
));

export const SparklesIcon = icon("sparkles", (
  <>
    <path d="M12 3l1.9 5.1L19 10l-5.1 1.9L12 17l-1.9-5.1L5 10l5.1-1.9z" />
    <path d="M20 3v4M22 5h-4M4 17v2M5 18H3" />
  </>
));

export const FileTextIcon = icon("file-text", (
  <>
    <path d="M15 2H6a2 2 0 0 0-2 2v16a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V7z" />
    <path d="M14 2v5h6M16 13H8M16 17H8M10 9H8" />
  </>
));

export const XIcon = icon("x", <path d="M18 6 6 18M6 6l12 12" />);

export const GlobeIcon = icon("globe", (
  <>
    <circle cx="12" cy="12" r="9" />
    <path d="M3 12h18M12 3a14 14 0 0 1 0 18M12 3a14 14 0 0 0 0 18" />
  </>
));

export const PaperclipIcon = icon("paperclip", (
  <path d="m21 11-8.6 8.6a5.3 5.3 0 0 1-7.5-7.5l8.6-8.6a3.5 3.5 0 0 1 5 5l-8.6 8.6a1.8 1.8 0 0 1-2.5-2.5L15 7" />
));

export const StickyNoteIcon = icon("sticky-note", (
  <>
    <path d="M15 21H5a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2h14a2 2 0 0 1 2 2v10Z" />
    <path d="M15 21v-6h6" />
  </>
));

export const ArrowUpIcon = icon("arrow-up", <path d="M12 19V5M5 12l7-7 7 7" />);

export const ChevronDownIcon = icon("chevron-down", <path d="m6 9 6 6 6-6" />);

export const PlayIcon = icon("play", <path d="M7 4v16l13-8z" />);

export const MicrophoneIcon = icon(
  "voice",
  <path d="M12 3a3 3 0 0 0-3 3v6a3 3 0 0 0 6 0V6a3 3 0 0 0-3-3zM5 11a7 7 0 0 0 14 0M12 18v3" />,
);

export const CopyIcon = icon("copy", (
  <>
    <rect x="9" y="9" width="12" height="12" rx="2" />
    <path d="M5 15H4a1 1 0 0 1-1-1V4a1 1 0 0 1 1-1h10a1 1 0 0 1 1 1v1" />
  </>
));

export const RefreshIcon = icon("refresh", (
  <>
    <path d="M20 11a8 8 0 0 0-14.9-3M4 4v4h4" />
    <path d="M4 13a8 8 0 0 0 14.9 3M20 20v-4h-4" />
  </>
));
